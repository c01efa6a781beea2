// The keyboard: the focus cycle, Esc and Enter.
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <memory>

#include "tests/support/MainWindowFixture.h"
#include "toolkit/ComboBox.h"
#include "toolkit/web/HtmlViewer.h"
#include "ui/design/ControlNames.h"

namespace {

const QString cycle[] = {ui::names::nicknameBox,     ui::names::browserPane,
                         ui::names::signatureBox,    ui::names::forumBox,
                         ui::names::titleBox,        ui::names::qqBox,
                         ui::names::templateChooser, ui::names::avatarBox,
                         ui::names::avatarButton,    ui::names::saveButton};

bool hasFocus(QWidget* candidate) {
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        if (w == candidate) {
            return true;
        }
    }
    return false;
}

TEST_F(MainWindowTest, FocusCycleTakesTheTiedControlsInDesignOrder) {
    std::vector<QString> names;
    for (const toolkit::Control* c : window().focusCycle()) {
        names.push_back(c->name());
    }
    EXPECT_EQ(names, std::vector<QString>(std::begin(cycle), std::end(cycle)));
}

TEST_F(MainWindowTest, TabAndShiftTabWalkTheCycleAndWrap) {
    const int n = static_cast<int>(std::size(cycle));
    for (int i = 0; i < n; ++i) {
        const QString& from = cycle[i];
        const QString& next = cycle[(i + 1) % n];
        const QString& previous = cycle[(i + n - 1) % n];
        SCOPED_TRACE(from.toStdString());
        if (from == ui::names::browserPane) {
            continue;  // the page takes Tab first; its own tests cover it
        }
        widget(from)->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return hasFocus(widget(from)); }, 2000));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_TRUE(QTest::qWaitFor([&] { return hasFocus(widget(next)); }, 2000)) << "Tab";

        widget(from)->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return hasFocus(widget(previous)); }, 2000))
            << "Shift+Tab";
    }
}

TEST_F(MainWindowTest, EnterInAnEditBoxNeitherMovesTheFocusNorPressesAButton) {
    int clicks = 0;
    for (const QString& name : {ui::names::saveButton, ui::names::avatarButton}) {
        control(name)->setHandler(toolkit::EventKind::clicked, [&](toolkit::Event&) { ++clicks; });
    }
    for (const QString& name :
         {ui::names::nicknameBox, ui::names::avatarBox, ui::names::signatureBox}) {
        QWidget* box = widget(name);
        box->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(box, Qt::Key_Return);
        QTest::keyClick(box, Qt::Key_Enter);
        QApplication::processEvents();
        EXPECT_TRUE(hasFocus(box)) << name.toStdString();
    }
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(window().isDestroyed());
}

TEST_F(MainWindowTest, EscInAnEditBoxClosesTheWindow) {
    bool asked = false;
    bool destroyed = false;
    window().setHandler(toolkit::EventKind::canClose, [&](toolkit::Event&) { asked = true; });
    // The real handler shows the thank-you box; its own tests cover that.
    window().setHandler(toolkit::EventKind::willBeDestroyed,
                        [&](toolkit::Event&) { destroyed = asked; });
    QWidget* box = widget(ui::names::titleBox);
    box->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return mainWindow->exists() == false; }, 2000));
    EXPECT_TRUE(asked);
    EXPECT_TRUE(destroyed);
}

TEST_F(MainWindowTest, ACloseRefusedByCanCloseKeepsTheWindow) {
    bool asked = false;
    window().setHandler(toolkit::EventKind::canClose, [&](toolkit::Event& event) {
        asked = true;
        event.answer = false;
    });
    window().requestClose();
    // The request is queued; once canClose has answered, the close has been decided.
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked; }, 2000));
    QApplication::processEvents();
    EXPECT_TRUE(mainWindow->exists());
    EXPECT_TRUE(window().widget()->isVisible());
}

// Esc with the focus in a page of the browser pane goes to the page first; the window closes
// only when the page leaves it (does not prevent its default).
class EscInThePageTest : public MainWindowTest {
  protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        window().setHandler(toolkit::EventKind::canClose,
                            [this](toolkit::Event&) { asked = true; });
        // The real handler shows the thank-you box; its own tests cover that.
        window().setHandler(toolkit::EventKind::willBeDestroyed, [](toolkit::Event&) {});
        window().widget()->installEventFilter(&escReleases);
    }

    // Shows `html` in the pane, gives the focus to its element `focused` and presses Esc.
    void pressEscIn(const char* html, const char* focused) {
        QWebEngineView* view = control<toolkit::HtmlViewer>(ui::names::browserPane)->view();
        QSignalSpy loaded(view, &QWebEngineView::loadFinished);
        view->setHtml(QString::fromUtf8(html));
        ASSERT_TRUE(loaded.wait(10000));
        view->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return hasFocus(view); }, 2000));
        view->page()->runJavaScript(
            QStringLiteral("document.getElementById('%1').focus(); document.title = 'ready';")
                .arg(QString::fromUtf8(focused)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->title() == "ready"; }, 5000));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    }

    bool asked = false;
    int escReleasesSeen = 0;

  private:
    // Counts the releases of Esc that reach the window (the browser hands them back to it).
    struct EscReleases : QObject {
        explicit EscReleases(int& seen) : seen_(seen) {}
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::KeyRelease &&
                static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
                ++seen_;
            }
            return false;
        }
        int& seen_;
    } escReleases{escReleasesSeen};
};

TEST_F(EscInThePageTest, AFieldThatUsesEscKeepsIt) {
    pressEscIn(
        "<input id=field onkeydown=\"if (event.key == 'Escape') {"
        " event.preventDefault(); document.title = 'used'; }\">",
        "field");
    QWebEngineView* view = control<toolkit::HtmlViewer>(ui::names::browserPane)->view();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->title() == "used"; }, 5000));
    // The window asks the page when the Esc's release comes back to it; a question of ours,
    // asked after that in the same world, is answered after the window's, and our answer's
    // queued call comes after the close that the window's answer would have queued.
    ASSERT_TRUE(QTest::qWaitFor([&] { return escReleasesSeen > 0; }, 5000));
    const auto answered = std::make_shared<bool>(false);
    view->page()->runJavaScript(
        QStringLiteral("0"), QWebEngineScript::ApplicationWorld, [view, answered](const QVariant&) {
            QMetaObject::invokeMethod(
                view, [answered] { *answered = true; }, Qt::QueuedConnection);
        });
    ASSERT_TRUE(QTest::qWaitFor([&] { return *answered; }, 5000));
    EXPECT_FALSE(asked);
    EXPECT_TRUE(mainWindow->exists());
}

TEST_F(EscInThePageTest, APlainPageLeavesItToTheWindow) {
    pressEscIn("<p id=text tabindex=0>plain text</p>", "text");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !mainWindow->exists(); }, 5000));
    EXPECT_TRUE(asked);
}

TEST_F(EscInThePageTest, AFieldThatLeavesEscLeavesItToTheWindow) {
    pressEscIn("<input id=field>", "field");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !mainWindow->exists(); }, 5000));
    EXPECT_TRUE(asked);
}

}  // namespace
