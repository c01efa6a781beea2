// Copying the card from its preview's menu, and dropping an avatar file on the window.
#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <memory>

#include "tests/card/CardPixels.h"
#include "tests/card/CardWindow.h"
#include "tests/card/PictureFiles.h"
#include "toolkit/Events.h"
#include "ui/CardFileActions.h"
#include "ui/design/ControlNames.h"

namespace {

using namespace cardtest;
using toolkit::EventKind;
using toolkit::EventPhase;

class CardCopyDropTest : public SharedCardWindowTest {
  protected:
    void SetUp() override {
        window_->reset();
        ASSERT_TRUE(dir_.isValid());
        folder_ = QDir(dir_.path()).canonicalPath();
        // Every event our window layer raises from here on, paint aside (which repaints
        // raise whenever the platform asks).
        toolkit::setEventObserver([this](const toolkit::Event& event, EventPhase phase) {
            if (phase == EventPhase::before && event.kind != EventKind::paint) {
                events_.push_back(event.kind);
            }
        });
    }

    void TearDown() override { toolkit::setEventObserver({}); }

    QString path(const char* name) const { return folder_ + u'/' + QString::fromUtf8(name); }

    QWidget* topLevel() { return window_->main().window().widget(); }
    toolkit::EditBox& avatarEdit() { return *window_->main().controls().avatarBox; }
    // The card as the user sees it: the preview surface inside the canvas.
    QWidget* preview() { return window_->main().surfaces().preview->widget(); }

    int redraws() const {
        return static_cast<int>(
            std::count(events_.begin(), events_.end(), EventKind::contentChanged) +
            std::count(events_.begin(), events_.end(), EventKind::itemSelected));
    }

    QTemporaryDir dir_;
    QString folder_;
    std::vector<EventKind> events_;
};

// A right-click where the user clicks: through the window, so that Qt makes the context menu
// event from the mouse as it does for a real click.
QMenu* rightClick(QWidget* widget, QPoint at) {
    QWindow* window = widget->window()->windowHandle();
    const QPoint inWindow = widget->mapTo(widget->window(), at);
    QTest::mouseClick(window, Qt::RightButton, {}, inWindow);
    // Qt turns the click into a context menu event at once, and the menu pops up from there.
    QCoreApplication::processEvents();
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    return menu != nullptr && menu->isVisible() ? menu : nullptr;
}

TEST_F(CardCopyDropTest, RightClickOnTheCardOffersToCopyIt) {
    window_->selectTemplate(2);
    window_->setTexts({QStringLiteral("复制"), {}, {}, {}, {}});
    const QImage before = window_->card().copy();
    QGuiApplication::clipboard()->clear();
    events_.clear();

    QMenu* menu = rightClick(preview(), QPoint(150, 70));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->objectName(), QString::fromLatin1(ui::cardMenuName));
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), 1);
    EXPECT_EQ(actions.first()->text(), QStringLiteral("复制名片"));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(actions.first()).center());
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }));

    const QImage copied = QGuiApplication::clipboard()->image();
    ASSERT_FALSE(copied.isNull());
    EXPECT_EQ(copied.size(), before.size());
    EXPECT_EQ(differingPixels(copied, before, wholeCard), 0);
    // Nothing else: no redraw, no event of ours, the same card and texts.
    EXPECT_TRUE(events_.empty());
    EXPECT_EQ(differingPixels(window_->card(), before, wholeCard), 0);
    EXPECT_EQ(window_->editBox(ui::names::nicknameBox).content(), QStringLiteral("复制"));
    EXPECT_TRUE(avatarEdit().content().isEmpty());
}

TEST_F(CardCopyDropTest, RightClickOutsideTheCardOffersNothing) {
    // The canvas around the centred card.
    QWidget* canvas = window_->main().controls().canvas->widget();
    EXPECT_EQ(rightClick(canvas, QPoint(3, 3)), nullptr);
    EXPECT_TRUE(events_.empty());
}

TEST_F(CardCopyDropTest, AnotherProgramPastesTheCardAsPng) {
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) {
        GTEST_SKIP() << "needs an X display (run under Xvfb) to share a clipboard";
    }
    window_->selectTemplate(4);
    const QImage card = window_->card().copy();
    ui::copyCard(*window_->main().surfaces().preview);

    // The probe asks us for the data over X: keep our event loop running meanwhile.
    QProcess probe;
    probe.start(QStringLiteral(CLIPBOARD_PROBE), {path("pasted.png")});
    ASSERT_TRUE(probe.waitForStarted());
    ASSERT_TRUE(QTest::qWaitFor([&probe] { return probe.state() == QProcess::NotRunning; }, 20000));
    ASSERT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
    const QStringList offered =
        QString::fromUtf8(probe.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    for (const char* type : {"image/png", "image/bmp"}) {
        EXPECT_TRUE(offered.contains(QString::fromLatin1(type))) << type;
    }
    const QImage pasted = QImage(path("pasted.png"), "PNG");
    ASSERT_FALSE(pasted.isNull());
    EXPECT_EQ(differingPixels(pasted.convertToFormat(QImage::Format_RGB32), card, wholeCard), 0);
}

// A drop as Qt delivers one from a file manager: to the innermost widget under the pointer
// that accepts drops, or its nearest ancestor that does; the drop follows only an accepted
// enter. Yields whether the drop was accepted.
bool dropOn(QWidget* topLevel, QPoint at, const QMimeData& data) {
    QWidget* target = topLevel->childAt(at);
    if (target == nullptr) {
        target = topLevel;
    }
    while (target != nullptr && !target->acceptDrops()) {
        target = target->isWindow() ? nullptr : target->parentWidget();
    }
    if (target == nullptr) {
        return false;
    }
    const QPointF local = target->mapFrom(topLevel, at);
    QDragEnterEvent enter(local.toPoint(), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data,
                          Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) {
        return false;
    }
    QDragMoveEvent move(local.toPoint(), enter.possibleActions(), &data, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(local, enter.possibleActions(), &data, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

QPoint centreOf(QWidget* widget, QWidget* topLevel) {
    return widget->mapTo(topLevel, widget->rect().center());
}

TEST_F(CardCopyDropTest, DroppedPictureFileBecomesTheAvatar) {
    const QString picture = path("drop me.bmp");
    ASSERT_TRUE(solidImage(50, 50, qRgb(10, 200, 90)).save(picture, "BMP"));
    toolkit::Window& w = window_->main().window();
    const std::pair<const char*, QWidget*> places[] = {
        {"the card", preview()},
        {"the canvas around it", w.find(ui::names::canvas)->widget()},
        {"the nickname box", w.find(ui::names::nicknameBox)->widget()},
        {"the caption column", w.find(ui::names::captionColumn)->widget()},
        {"the save button", w.find(ui::names::saveButton)->widget()},
        {"the settings frame's header", w.find(ui::names::settingsHeader)->widget()},
    };
    for (const auto& [name, widget] : places) {
        SCOPED_TRACE(name);
        window_->reset();
        events_.clear();
        QMimeData data;
        // File managers offer the address as text too, which an edit box would paste.
        data.setUrls(
            {QUrl(QStringLiteral("https://example.com/other.png")), QUrl::fromLocalFile(picture)});
        data.setText(QUrl::fromLocalFile(picture).toString());
        QPoint at = centreOf(widget, topLevel());
        if (widget == w.find(ui::names::canvas)->widget()) {
            at = widget->mapTo(topLevel(), QPoint(4, 4));
        }
        EXPECT_TRUE(dropOn(topLevel(), at, data));
        EXPECT_EQ(avatarEdit().content(), picture);
        EXPECT_EQ(redraws(), 1);
        EXPECT_TRUE(allNear(window_->card(), avatarBox, qRgb(10, 200, 90), 2));
        EXPECT_EQ(window_->editBox(ui::names::nicknameBox).content(), initialTexts()[0]);
    }
}

TEST_F(CardCopyDropTest, DropsOfNoLocalFileChangeNothing) {
    ASSERT_TRUE(QDir(folder_).mkdir(QStringLiteral("folder")));
    struct DropCase {
        const char* name;
        QList<QUrl> urls;
    };
    const DropCase cases[] = {
        {"a web address", {QUrl(QStringLiteral("https://example.com/face.jpg"))}},
        {"a file on another machine", {QUrl(QStringLiteral("sftp://host/home/face.jpg"))}},
        {"a folder", {QUrl::fromLocalFile(path("folder"))}},
        {"no addresses", {}},
    };
    for (const DropCase& c : cases) {
        SCOPED_TRACE(c.name);
        window_->reset();
        events_.clear();
        QMimeData data;
        data.setUrls(c.urls);
        EXPECT_FALSE(dropOn(topLevel(), centreOf(preview(), topLevel()), data));
        EXPECT_TRUE(avatarEdit().content().isEmpty());
        EXPECT_EQ(redraws(), 0);
    }
}

TEST_F(CardCopyDropTest, DropOutsideTheCardAndSettingsIsNotTaken) {
    const QString picture = path("face.bmp");
    ASSERT_TRUE(solidImage(20, 20, qRgb(200, 0, 0)).save(picture, "BMP"));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(picture)});
    QWidget* about = window_->main().controls().aboutFrame->widget();
    EXPECT_FALSE(dropOn(topLevel(), centreOf(about, topLevel()), data));
    EXPECT_TRUE(avatarEdit().content().isEmpty());
    EXPECT_EQ(redraws(), 0);
}

}  // namespace
