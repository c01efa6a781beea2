// The main window's events: their order at start-up, one redraw per change, the layout rule.
#include <QAbstractItemView>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>

#include "tests/support/FileDialogDriver.h"
#include "tests/support/MainWindowFixture.h"
#include "toolkit/ComboBox.h"
#include "toolkit/DrawPanel.h"
#include "ui/design/ControlNames.h"

namespace {

using toolkit::EventKind;
using toolkit::EventPhase;

// One record for each event the observer sees. It holds the event's phase, whether the preview
// surface was visible right then, and how many templates were loaded by that moment.
struct Seen {
    EventKind kind;
    QString source;
    EventPhase phase;
    bool previewShown;  // at that moment
    size_t templates;
};

class StartUpOrder : public ::testing::Test {
  protected:
    // Clears the observer even when an assertion ends the test early, so no later event calls a
    // lambda that refers to a finished test.
    void TearDown() override { toolkit::setEventObserver({}); }
};

TEST_F(StartUpOrder, FollowsTheLoadingSequence) {
    card::TemplateList templates;
    ui::MainWindow mainWindow(templates);
    std::vector<Seen> seen;
    toolkit::setEventObserver([&](const toolkit::Event& event, EventPhase phase) {
        // The preview may not exist yet while the window is being built, so a null surface counts
        // as not shown.
        const auto* preview = mainWindow.surfaces().preview;
        seen.push_back({event.kind, event.source->name(), phase, preview && preview->isVisible(),
                        templates.size()});
    });
    mainWindow.load();
    // Cleared before seen and mainWindow go out of scope at the end of the test body, because the
    // observer refers to both.
    toolkit::setEventObserver({});

    // Nothing reaches a handler before created: whatever building raised was dropped.
    const auto created = std::find_if(seen.begin(), seen.end(), [](const Seen& s) {
        return s.kind == EventKind::created && s.phase == EventPhase::before;
    });
    ASSERT_NE(created, seen.end());
    // Every event before created's before phase must have been dropped.
    for (auto it = seen.begin(); it != created; ++it) {
        EXPECT_EQ(it->phase, EventPhase::dropped) << toolkit::eventKindName(it->kind);
    }
    EXPECT_EQ(created->templates, 0u);
    EXPECT_FALSE(created->previewShown);

    // The window's own events as delivered, outermost first.
    std::vector<std::pair<EventKind, EventPhase>> windowEvents;
    // Only events raised by the main window itself and actually delivered are kept, in the order
    // they were seen.
    for (auto it = created; it != seen.end(); ++it) {
        if (it->source == QStringLiteral("mainWindow") && it->phase != EventPhase::dropped) {
            windowEvents.emplace_back(it->kind, it->phase);
        }
    }
    const std::vector<std::pair<EventKind, EventPhase>> expected = {
        {EventKind::created, EventPhase::before},
        {EventKind::firstActivated, EventPhase::before},
        {EventKind::firstActivated, EventPhase::after},
        {EventKind::activated, EventPhase::before},
        {EventKind::activated, EventPhase::after},
        {EventKind::created, EventPhase::after},
        {EventKind::positionChanged, EventPhase::before},
        {EventKind::positionChanged, EventPhase::after},
        {EventKind::sizeChanged, EventPhase::before},
    };
    // Only the first nine are compared as a prefix. More window events may follow after the first
    // sizeChanged.
    ASSERT_GE(windowEvents.size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), windowEvents.begin()));

    // The first card is drawn inside firstActivated, before the first sizeChanged.
    const auto activatedEnd = std::find_if(created, seen.end(), [](const Seen& s) {
        return s.kind == EventKind::firstActivated && s.phase == EventPhase::after;
    });
    ASSERT_NE(activatedEnd, seen.end());
    EXPECT_TRUE(activatedEnd->previewShown);
    EXPECT_EQ(activatedEnd->templates, 4u);
    const auto firstSize = std::find_if(created, seen.end(), [](const Seen& s) {
        return s.kind == EventKind::sizeChanged && s.phase == EventPhase::before;
    });
    // Iterators into seen compare by position, so this checks that the first sizeChanged came
    // after firstActivated ended.
    EXPECT_GT(firstSize, activatedEnd);
}

// Counts the card's redraws: each contentChanged or itemSelected that reaches a handler runs
// renderCard once, and the preview's pixels show it.
class RedrawTest : public MainWindowTest {
  protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        toolkit::setEventObserver([this](const toolkit::Event& event, EventPhase phase) {
            // Only the before phase is counted, so each delivered event adds one, not two.
            if (phase == EventPhase::before && (event.kind == EventKind::contentChanged ||
                                                event.kind == EventKind::itemSelected)) {
                ++redraws;
            }
        });
    }
    void TearDown() override {
        // Cleared before the base tear-down, so events raised while the window is torn down do not
        // count and do not reach this fixture.
        toolkit::setEventObserver({});
        MainWindowTest::TearDown();
    }

    // copy() takes the pixels out of the buffer, so later drawing cannot change a snapshot.
    QImage card() { return mainWindow->surfaces().preview->buffer().copy(); }

    // Runs `action`, which opens the file dialog; answers the dialog with `path`.
    void answerFileDialog(const QString& path, const std::function<void()>& action) {
        testsupport::FileDialogDriver driver;
        driver.whenShown<QFileDialog>([&path](QFileDialog* dialog) {
            testsupport::FileDialogDriver::typeAndConfirm(dialog, path);
        });
        action();
        // Exactly one run shows the dialog opened once and was answered.
        EXPECT_EQ(driver.stepsRun(), 1);
    }

    int redraws = 0;
};

TEST_F(RedrawTest, OneCharacterTypedInAnyBoxRedrawsOnce) {
    for (const QString& name : {ui::names::nicknameBox, ui::names::forumBox, ui::names::titleBox,
                                ui::names::qqBox, ui::names::signatureBox, ui::names::avatarBox}) {
        SCOPED_TRACE(name.toStdString());
        const QImage before = card();
        QLineEdit* edit = control<toolkit::EditBox>(name)->lineEdit();
        edit->setFocus();
        // Moves the cursor to the end without selecting, so the typed W is appended rather than
        // replacing the text.
        edit->end(false);
        redraws = 0;
        QTest::keyClick(edit, Qt::Key_W);
        QApplication::processEvents();
        EXPECT_EQ(redraws, 1);
        // The avatar box is not required to change the card when a letter is typed. Its redraw is
        // still counted.
        if (name != ui::names::avatarBox) {
            EXPECT_NE(card(), before);  // the row's text changed
        }
        redraws = 0;
        QTest::keyClick(edit, Qt::Key_Backspace);
        QApplication::processEvents();
        EXPECT_EQ(redraws, 1);
        // Backspace takes the W out again, so the card must match the snapshot taken before the W
        // was typed.
        EXPECT_EQ(card(), before);
    }
}

TEST_F(RedrawTest, ChoosingAnAvatarRedrawsOnceEvenWhenThePathIsUnchanged) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("avatar.bmp"));
    QImage picture(40, 40, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(path, "BMP"));
    const QImage withDefault = card();

    answerFileDialog(path, [this] { mainWindow->chooseAvatar(); });
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(control<toolkit::EditBox>(ui::names::avatarBox)->content(), path);
    const QImage withRed = card();
    EXPECT_NE(withRed, withDefault);
    EXPECT_EQ(withRed.pixel(50, 70), qRgb(255, 0, 0));

    // The same path is chosen a second time. It still redraws once, bringing the total to 2, and
    // the picture stays the same.
    answerFileDialog(path, [this] { mainWindow->chooseAvatar(); });
    EXPECT_EQ(redraws, 2);
    EXPECT_EQ(card(), withRed);
}

TEST_F(RedrawTest, ChoosingTheChosenTemplateRedrawsOnceMore) {
    auto* chooser = control<toolkit::ComboBox>(ui::names::templateChooser);
    QComboBox* combo = chooser->comboBox();
    combo->setFocus();
    const QImage first = card();

    // Choose the next template with the keyboard: delivered from the queue, once.
    QTest::keyClick(combo, Qt::Key_Down);
    // The key press alone runs no handler. The selection event is queued and only arrives when
    // processEvents runs.
    EXPECT_EQ(redraws, 0);
    QApplication::processEvents();
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(chooser->currentSelection(), 1);
    EXPECT_NE(card(), first);

    // Open the list and choose the item already chosen.
    combo->showPopup();
    ASSERT_TRUE(QTest::qWaitFor([&] { return combo->view()->isVisible(); }, 2000));
    QTest::keyClick(combo->view(), Qt::Key_Return);
    // Choosing the item that is already chosen still raises itemSelected once more.
    EXPECT_TRUE(QTest::qWaitFor([&] { return redraws == 2; }, 2000));
    EXPECT_EQ(chooser->currentSelection(), 1);

    // The program's own selection raises nothing.
    chooser->setCurrentSelection(0);
    QApplication::processEvents();
    EXPECT_EQ(redraws, 2);
}

class LayoutTest : public MainWindowTest {
  protected:
    struct Places {
        int aboutTop, canvasHeight, settingsHeight;
        // label3 and label4 are the about group's header and note, moved by the about frame's
        // position so they compare in the window's coordinates.
        QRect browser, preview, link3, label3, label4;
    };

    Places places() {
        auto rect = [this](const QString& name) {
            toolkit::Control* c = control(name);
            return QRect(c->left(), c->top(), c->width(), c->height());
        };
        const auto* preview = mainWindow->surfaces().preview;
        return {control(ui::names::aboutFrame)->top(),
                control(ui::names::canvas)->height(),
                control(ui::names::settingsFrame)->height(),
                rect(ui::names::browserPane),
                QRect(preview->left(), preview->top(), preview->width(), preview->height()),
                rect(ui::names::forumLink),
                control(ui::names::aboutHeader)
                    ->widget()
                    ->geometry()
                    .translated(control(ui::names::aboutFrame)->widget()->pos()),
                control(ui::names::aboutNote)
                    ->widget()
                    ->geometry()
                    .translated(control(ui::names::aboutFrame)->widget()->pos())};
    }

    void resizeClient(int width, int height) {
        window().widget()->resize(width, height);
        // Lets the resize events run so the layout rule has been applied before anything is read.
        QApplication::processEvents();
    }
};

TEST_F(LayoutTest, TallerWindowMovesTheAboutGroupAndStretchesTheCanvas) {
    const Places before = places();
    const int height = window().clientHeight();
    resizeClient(window().clientWidth(), height + 50);
    const Places after = places();
    // With 50 more rows, the about group moves down 50 and the canvas and settings group grow by
    // 50. The browser, preview and forum link stay where they were.
    EXPECT_EQ(after.aboutTop, before.aboutTop + 50);
    EXPECT_EQ(after.label3, before.label3.translated(0, 50));
    EXPECT_EQ(after.label4, before.label4.translated(0, 50));
    EXPECT_EQ(after.canvasHeight, before.canvasHeight + 50);
    EXPECT_EQ(after.settingsHeight, before.settingsHeight + 50);
    EXPECT_EQ(after.browser, before.browser);
    EXPECT_EQ(after.preview, before.preview);
    EXPECT_EQ(after.link3, before.link3);
}

TEST_F(LayoutTest, DraggedWidthSpringsBackToTheSettingsEdge) {
    for (int width : {900, 500, 636}) {
        resizeClient(width, window().clientHeight());
        // Wider, narrower and one pixel wider all spring back to a client width of 635.
        EXPECT_EQ(window().clientWidth(), 635) << width;
    }
}

TEST_F(LayoutTest, ClientHeightRulesTheGroups) {
    resizeClient(635, 426);
    // At a height of 426: the about group's top is 426 - 106 = 320, the canvas is 426 - 16 = 410
    // high, and the settings group is 426 - 122 = 304 high.
    EXPECT_EQ(control(ui::names::aboutFrame)->top(), 320);
    EXPECT_EQ(control(ui::names::canvas)->height(), 410);
    EXPECT_EQ(control(ui::names::settingsFrame)->height(), 304);
    // Too short for the groups: negative heights are held at 0.
    resizeClient(635, 50);
    // At a height of 50, the about group's top may go negative (50 - 106 = -56). The canvas is 50
    // - 16 = 34, and the settings group's 50 - 122 is held at 0.
    EXPECT_EQ(control(ui::names::aboutFrame)->top(), 50 - 106);
    EXPECT_EQ(control(ui::names::canvas)->height(), 34);
    EXPECT_EQ(control(ui::names::settingsFrame)->height(), 0);
}

}  // namespace

namespace {

TEST_F(LayoutTest, MinimisingLaysOutForAnEmptyClientAreaAndRestoringBringsItBack) {
    const Places before = places();
    window().widget()->showMinimized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return window().widget()->isMinimized(); }, 2000));
    QApplication::processEvents();
    EXPECT_EQ(window().clientWidth(), 0);
    // Minimized, the client area is 0 wide, and the same rule gives a top of 0 - 106. Both heights
    // are held at 0.
    EXPECT_EQ(control(ui::names::aboutFrame)->top(), -106);
    EXPECT_EQ(control(ui::names::canvas)->height(), 0);
    EXPECT_EQ(control(ui::names::settingsFrame)->height(), 0);

    window().widget()->showNormal();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window().widget()->isMinimized(); }, 2000));
    QApplication::processEvents();
    const Places after = places();
    EXPECT_EQ(after.aboutTop, before.aboutTop);
    EXPECT_EQ(after.canvasHeight, before.canvasHeight);
    EXPECT_EQ(after.settingsHeight, before.settingsHeight);
    EXPECT_EQ(window().clientWidth(), 635);
}

TEST_F(MainWindowTest, TheCloseBoxRunsTheClosingSequenceInOrder) {
    std::vector<std::string> steps;
    window().setHandler(EventKind::canClose, [&](toolkit::Event&) { steps.push_back("canClose"); });
    window().setHandler(EventKind::willBeDestroyed, [&](toolkit::Event&) {
        steps.push_back(window().widget()->isVisible() ? "destroyed while shown"
                                                       : "willBeDestroyed off screen");
        steps.push_back(control(ui::names::nicknameBox) ? "controls still there" : "controls gone");
    });
    mainWindow->setOnUnloaded([&] {
        steps.push_back(window().find(ui::names::nicknameBox) ? "unloaded with controls"
                                                              : "unloaded");
    });
    window().widget()->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !mainWindow->exists(); }, 2000));
    // canClose runs first. willBeDestroyed comes once the window is hidden but while its controls
    // still exist. The unload callback runs only after the controls are gone.
    EXPECT_EQ(steps, (std::vector<std::string>{"canClose", "willBeDestroyed off screen",
                                               "controls still there", "unloaded"}));
}

}  // namespace
