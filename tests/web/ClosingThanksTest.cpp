// Closing the window: the thank-you box first, the home page after it, whichever way the box
// is dismissed.
#include <QAbstractButton>
#include <QMessageBox>
#include <memory>

#include "WebFixture.h"
#include "tests/support/ModalWatcher.h"
#include "toolkit/EditBox.h"
#include "ui/design/ControlNames.h"
#include "ui/design/WebAddresses.h"

namespace {

// The four ways the thank-you box is dismissed; each runs as one instance of the parameterized
// test below.
enum class Dismissal { OkButton, Enter, Escape, CloseBox };

// Gives the name used both by PrintTo and as each instance's suffix, e.g.
// Ways/ClosingByEachDismissal.ThanksFirstThenOpensTheHomePage/Escape.
const char* nameOf(Dismissal way) {
    switch (way) {
        case Dismissal::OkButton:
            return "OkButton";
        case Dismissal::Enter:
            return "Enter";
        case Dismissal::Escape:
            return "Escape";
        case Dismissal::CloseBox:
            return "CloseBox";
    }
    // Reached only for a value outside the four enumerators.
    return "";
}

// Googletest finds this overload by argument-dependent lookup, so failure messages show the
// dismissal's name instead of its raw bytes.
void PrintTo(Dismissal way, std::ostream* out) {
    *out << nameOf(way);
}

// Found by its name, not as the active modal widget: whether it is that is among what the
// tests check.
QMessageBox* shownThankYouBox() {
    // qobject_cast of a null pointer yields null, so this returns null once no such box is
    // visible, which the last check of the parameterized test relies on.
    return qobject_cast<QMessageBox*>(testsupport::visibleTopLevel(QStringLiteral("thankYouBox")));
}

// What the test saw of the box while it was up.
struct BoxSeen {
    bool shown = false;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::Information;
    int buttons = 0;
    bool okButton = false;
    bool activeModal = false;
    bool appModal = false;
    // Each default is the opposite of what the tests expect, so a box that was never seen fails
    // these checks instead of passing by default.
    bool mainWindowVisible = true;
    qsizetype openedBefore = -1;
};

class ClosingTest : public WebTest {
  protected:
    // Watches for the box from a timer, which runs inside the box's own event loop, notes what
    // it shows and dismisses it with `act`.
    void watchForTheBox(std::function<void(QMessageBox*)> act) {
        watcher = std::make_unique<testsupport::ModalWatcher>(
            [] { return shownThankYouBox(); },
            [this, act](QWidget* widget) {
                auto* box = qobject_cast<QMessageBox*>(widget);
                seen.shown = true;
                seen.title = box->windowTitle();
                seen.text = box->text();
                seen.icon = box->icon();
                seen.buttons = static_cast<int>(box->buttons().size());
                seen.okButton = box->button(QMessageBox::Ok) != nullptr;
                seen.activeModal = QApplication::activeModalWidget() == box;
                seen.appModal = box->windowModality() == Qt::ApplicationModal;
                // These are read before act dismisses the box, so they describe the moment it is
                // up: the main window must already be hidden, and with openedBefore expected to be
                // 0, nothing may have been opened yet.
                seen.mainWindowVisible = window().widget()->isVisible();
                seen.openedBefore = opened.size();
                act(box);
                return true;
            });
    }

    void pressEscInAnEditBox() {
        // Escape pressed in the title edit box is what starts closing the window in the
        // parameterized test.
        QWidget* box = control(ui::names::titleBox)->widget();
        box->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(box, Qt::Key_Escape);
    }

    bool waitForTheEnd() {
        // Processes events while polling and returns false after 10 seconds if unloaded never
        // became true.
        return QTest::qWaitFor([this] { return unloaded; }, 10000);
    }

    std::unique_ptr<testsupport::ModalWatcher> watcher;
    BoxSeen seen;
};

class ClosingByEachDismissal : public ClosingTest,
                               public ::testing::WithParamInterface<Dismissal> {};

TEST_P(ClosingByEachDismissal, ThanksFirstThenOpensTheHomePage) {
    // The lambda captures nothing yet can still call GetParam, because googletest declares it
    // static.
    watchForTheBox([](QMessageBox* box) {
        switch (GetParam()) {
            case Dismissal::OkButton:
                QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
                break;
            case Dismissal::Enter:
                QTest::keyClick(box, Qt::Key_Return);
                break;
            case Dismissal::Escape:
                QTest::keyClick(box, Qt::Key_Escape);
                break;
            case Dismissal::CloseBox:
                box->close();
                break;
        }
    });
    pressEscInAnEditBox();
    ASSERT_TRUE(waitForTheEnd());

    EXPECT_TRUE(seen.shown);
    EXPECT_EQ(seen.title, QStringLiteral("信息："));
    EXPECT_EQ(seen.text, "感谢您的使用,Tarnwick(" + ui::forumHost + ")！");
    EXPECT_EQ(seen.icon, QMessageBox::NoIcon);
    EXPECT_EQ(seen.buttons, 1);
    EXPECT_TRUE(seen.okButton);
    EXPECT_TRUE(seen.activeModal);
    EXPECT_TRUE(seen.appModal);
    EXPECT_FALSE(seen.mainWindowVisible);
    EXPECT_EQ(seen.openedBefore, 0) << "the home page was opened before the box was dismissed";

    // Whichever of the four ways dismissed the box, the home page is opened exactly once, and only
    // after that.
    EXPECT_EQ(opened, QStringList{"http://" + ui::forumHost});
    EXPECT_FALSE(mainWindow->exists());
    EXPECT_EQ(shownThankYouBox(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Ways, ClosingByEachDismissal,
                         ::testing::Values(Dismissal::OkButton, Dismissal::Enter, Dismissal::Escape,
                                           Dismissal::CloseBox),
                         [](const auto& info) { return std::string(nameOf(info.param)); });

TEST_F(ClosingTest, ARefusedHomePageTriesNoFallbackAndStaysSilent) {
    // The desktop refuses the address while BROWSER names a command; started staying empty shows
    // that no fallback command was run.
    desktopAccepts = false;
    qputenv("BROWSER", "my-browser %s");
    int boxes = 0;
    watchForTheBox([&boxes](QMessageBox* box) {
        ++boxes;
        box->button(QMessageBox::Ok)->click();
    });
    // Starts the close through the window itself rather than with Escape in an edit box.
    window().requestClose();
    ASSERT_TRUE(waitForTheEnd());
    // Exactly one box appears, so the refused open brings no second message.
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(opened, QStringList{"http://" + ui::forumHost});
    EXPECT_TRUE(started.isEmpty());
    // Nothing of ours is left on the screen: no message about the failure.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        EXPECT_FALSE(widget->isVisible())
            << widget->metaObject()->className() << " " << widget->objectName().toStdString();
    }
}

}  // namespace
