// The window layer on its own: routing, the event gate, written bounds and copies of controls.
#include <gtest/gtest.h>

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>
#include <functional>
#include <vector>

#include "toolkit/DrawPanel.h"
#include "toolkit/EditBox.h"
#include "toolkit/Window.h"

namespace {

using toolkit::ControlDesign;
using toolkit::ControlKind;
using toolkit::EventKind;

// Builds one control's design record. Every record gets the same 100 by 20 size, so only the name,
// kind, position, stack place and parent differ. The empty default parent name puts the control
// straight on the window, as the five-entry top-level stack below shows.
ControlDesign record(const char* name, ControlKind kind, int left, int top, int stackPlace,
                     const char* parent = "") {
    ControlDesign design;
    design.name = QString::fromUtf8(name);
    design.kind = kind;
    design.parent = QString::fromUtf8(parent);
    design.left = left;
    design.top = top;
    design.width = 100;
    design.height = 20;
    design.stackPlace = stackPlace;
    return design;
}

// A small window: three edit boxes, a button, a frame holding a canvas.
toolkit::WindowDesign smallDesign() {
    toolkit::WindowDesign window;
    window.name = QStringLiteral("testWindow");
    window.title = QStringLiteral("test");
    window.outerWidth = 300;
    window.outerHeight = 200;
    // The five top-level controls take stack places 0 to 4. The canvas names "frame" as its parent
    // and has place 0 within that frame's own stack, so it is not counted among the window's five.
    window.controls = {
        record("boxA", ControlKind::EditBox, 0, 0, 0),
        record("boxB", ControlKind::EditBox, 0, 30, 1),
        record("boxC", ControlKind::EditBox, 0, 60, 2),
        record("button", ControlKind::Button, 0, 90, 3),
        record("frame", ControlKind::ShapeBox, 150, 0, 4),
        record("canvas", ControlKind::DrawPanel, 10, 10, 0, "frame"),
    };
    // back() is the canvas, the last entry. These lines give it a sunken border, a 60 by 40 size
    // and the background colour that the clone test expects to find as its copy's first pixel.
    window.controls.back().border = toolkit::BorderStyle::Sunken;
    window.controls.back().width = 60;
    window.controls.back().height = 40;
    window.controls.back().backColor = 0x000000FF;
    return window;
}

// One delivered contentChanged event. `handler` is the control whose handler ran and `source` is
// the control that raised the event; the two differ only when routing carried the event on.
struct Raised {
    QString handler;
    QString source;
};

// Each test gets a fresh window built from smallDesign, so routings, handlers and geometry written
// in one test never carry into the next.
class WindowLayerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        window = std::make_unique<toolkit::Window>(smallDesign());
        // The tests always call buildControls before looking controls up with find.
        window->buildControls();
    }

    // Gives `owner` a contentChanged handler that records who handled what from whom.
    void record(const char* owner) {
        // Only names present in smallDesign are passed, since a null result would be dereferenced
        // on the next line.
        toolkit::Control* control = window->find(QString::fromUtf8(owner));
        // The lambda captures the handler's owner, while event.source names the raiser. A routed
        // event therefore records two different names.
        control->setHandler(EventKind::contentChanged, [this, control](toolkit::Event& event) {
            raised.push_back({control->name(), event.source->name()});
        });
    }

    // Typed lookup of an edit box by name, used both as routing source and as routing target
    // below.
    toolkit::EditBox* box(const char* name) {
        return window->find<toolkit::EditBox>(QString::fromUtf8(name));
    }

    std::unique_ptr<toolkit::Window> window;
    std::vector<Raised> raised;
};

// Chain boxC to boxB to boxA, with a handler only on boxA. One record with handler boxA and source
// boxC shows the chain is walked to its end and the raiser is kept as the source.
TEST_F(WindowLayerTest, RoutingFollowsChainsAndKeepsTheSource) {
    record("boxA");
    // redirectEvents only stores each link, and raiseEvent walks the links when the event is
    // raised, so the order of these two calls does not matter.
    ASSERT_TRUE(toolkit::redirectEvents(box("boxC"), box("boxB")));
    ASSERT_TRUE(toolkit::redirectEvents(box("boxB"), box("boxA")));

    box("boxC")->setContent(QStringLiteral("x"));

    ASSERT_EQ(raised.size(), 1u);
    EXPECT_EQ(raised[0].handler, QStringLiteral("boxA"));
    EXPECT_EQ(raised[0].source, QStringLiteral("boxC"));
}

TEST_F(WindowLayerTest, RoutingIsRefusedAcrossKindsAndWindows) {
    // The button is another kind, so the link is refused and boxA keeps no target.
    EXPECT_FALSE(toolkit::redirectEvents(box("boxA"), window->find(QStringLiteral("button"))));
    EXPECT_EQ(box("boxA")->routeTarget(), nullptr);

    // A second window built from the same design has a boxB of the same name and kind. It still
    // belongs to another window, so linking to it is refused.
    toolkit::Window other(smallDesign());
    other.buildControls();
    EXPECT_FALSE(toolkit::redirectEvents(box("boxA"), other.find(QStringLiteral("boxB"))));
    EXPECT_EQ(box("boxA")->routeTarget(), nullptr);

    // A refused target leaves an earlier routing as it was; an empty target clears it.
    ASSERT_TRUE(toolkit::redirectEvents(box("boxB"), box("boxA")));
    // The refused call returns before writing anything, so the earlier link to boxA is still in
    // place on the next check.
    EXPECT_FALSE(toolkit::redirectEvents(box("boxB"), window->find(QStringLiteral("button"))));
    EXPECT_EQ(box("boxB")->routeTarget(), box("boxA"));
    // Passing nullptr is accepted and clears the link.
    EXPECT_TRUE(toolkit::redirectEvents(box("boxB"), nullptr));
    EXPECT_EQ(box("boxB")->routeTarget(), nullptr);
}

// A routed control's events go to its target's handlers only: when the target has none, the
// control's own handler stays silent; once the routing is cleared it hears its events again.
TEST_F(WindowLayerTest, ARoutedControlsOwnHandlerIsPassedOver) {
    // boxA has a handler but is routed to boxB, which has none. raiseEvent takes boxB's empty
    // handler, so nothing is recorded for the first write.
    record("boxA");
    ASSERT_TRUE(toolkit::redirectEvents(box("boxA"), box("boxB")));
    box("boxA")->setContent(QStringLiteral("x"));
    EXPECT_TRUE(raised.empty());

    // With the link cleared, boxA is its own final owner again and its handler runs.
    ASSERT_TRUE(toolkit::redirectEvents(box("boxA"), nullptr));
    box("boxA")->setContent(QStringLiteral("y"));
    ASSERT_EQ(raised.size(), 1u);
    EXPECT_EQ(raised[0].handler, QStringLiteral("boxA"));
}

// The write inside the scope is the one expected to be dropped. Running the event loop both inside
// and after the scope gives any deferred delivery a chance to arrive, so an empty record shows the
// event was discarded, not postponed.
TEST_F(WindowLayerTest, EventsRaisedWhileTheGateIsClosedAreDroppedNotQueued) {
    record("boxA");
    {
        toolkit::GateClosed building;
        box("boxA")->setContent(QStringLiteral("during"));
        QApplication::processEvents();
    }
    QApplication::processEvents();
    EXPECT_TRUE(raised.empty());

    // After the scope has ended, the same kind of write raises once, showing the gate is open
    // again.
    box("boxA")->setContent(QStringLiteral("after"));
    EXPECT_EQ(raised.size(), 1u);
}

// Two writes of identical text raise twice: a program write raises whether or not the text
// changed.
TEST_F(WindowLayerTest, ProgramWritesRaiseOnceEvenForTheSameText) {
    record("boxA");
    box("boxA")->setContent(QStringLiteral("same"));
    box("boxA")->setContent(QStringLiteral("same"));
    EXPECT_EQ(raised.size(), 2u);
}

TEST_F(WindowLayerTest, EveryChangeByTheUserRaisesOnce) {
    record("boxA");
    // The window is shown and the line edit focused so that the simulated keys reach it.
    window->show();
    QLineEdit* edit = box("boxA")->lineEdit();
    edit->setFocus();
    struct Step {
        const char* what;
        std::function<void()> act;
        QString text;
    };
    // Each step starts from the text the previous one left. "ab" is typed, cut to empty, pasted
    // back from the clipboard, shortened to "a" by Backspace, then restored to "ab" by undo.
    const Step steps[] = {
        {"type", [&] { QTest::keyClick(edit, Qt::Key_A); }, "a"},
        {"type", [&] { QTest::keyClick(edit, Qt::Key_B); }, "ab"},
        {"select all, cut",
         [&] {
             edit->selectAll();
             QTest::keyClick(edit, Qt::Key_X, Qt::ControlModifier);
         },
         ""},
        {"paste", [&] { QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier); }, "ab"},
        {"delete", [&] { QTest::keyClick(edit, Qt::Key_Backspace); }, "a"},
        {"undo", [&] { QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier); }, "ab"},
    };
    for (const Step& step : steps) {
        // Clearing before each step makes the count that step's alone.
        raised.clear();
        step.act();
        // Running the event loop lets any queued delivery arrive before the count is checked.
        QApplication::processEvents();
        EXPECT_EQ(edit->text(), step.text) << step.what;
        EXPECT_EQ(raised.size(), 1u) << step.what;
    }
    // Keys that change nothing raise nothing.
    raised.clear();
    // Left only moves the cursor and Return leaves the text as it is, so neither may raise.
    QTest::keyClick(edit, Qt::Key_Left);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_TRUE(raised.empty());
}

// Positions are clamped to plus or minus the window layer's limit and sizes to 0 up to that limit;
// the cases pin the limit at 32627. For example, -40000 becomes -32627, 40000 becomes 32627, a
// width of -1 becomes 0, and a height of 32628 becomes 32627. The exact limit values -32627 and
// 32627 pass unchanged.
TEST_F(WindowLayerTest, WrittenSizesAndPositionsAreHeldWithinBounds) {
    struct Case {
        int left, top, width, height;
        int wantLeft, wantTop, wantWidth, wantHeight;
    };
    const Case cases[] = {
        {5, 6, 7, 8, 5, 6, 7, 8},
        {-40000, 40000, -1, 50000, -32627, 32627, 0, 32627},
        {-32627, -32628, 32627, 32628, -32627, -32627, 32627, 32627},
    };
    toolkit::Control* button = window->find(QStringLiteral("button"));
    for (const Case& c : cases) {
        // Each setter clamps and applies on its own, so the button's geometry is correct after
        // every call, not only after the last one.
        button->setLeft(c.left);
        button->setTop(c.top);
        button->setWidth(c.width);
        button->setHeight(c.height);
        EXPECT_EQ(button->left(), c.wantLeft);
        EXPECT_EQ(button->top(), c.wantTop);
        EXPECT_EQ(button->width(), c.wantWidth);
        EXPECT_EQ(button->height(), c.wantHeight);
        // The widget receives the clamped numbers, not the written ones.
        EXPECT_EQ(button->widget()->geometry(),
                  QRect(c.wantLeft, c.wantTop, c.wantWidth, c.wantHeight));
    }
}

TEST_F(WindowLayerTest, StackingOrderFollowsTheDesign) {
    // stackOf(nullptr) is the window's own top-level stack. The canvas, whose parent is the frame,
    // is not in it.
    const auto& top = window->stackOf(nullptr);
    ASSERT_EQ(top.size(), 5u);
    for (int place = 0; place < 5; ++place) {
        // stackPlace is found by searching the live stack, and the design record keeps the number
        // it was built with. Both must agree.
        EXPECT_EQ(top[place]->stackPlace(), place);
        EXPECT_EQ(top[place]->design().stackPlace, place);
    }
    // Qt draws later siblings over earlier ones: its order is ours reversed.
    const QObjectList& children = window->widget()->children();
    std::vector<QString> qtOrder;
    // children() can also hold non-widget objects, which the isWidgetType test skips.
    for (const QObject* child : children) {
        if (child->isWidgetType()) {
            // Inserting each child at the front reverses Qt's order. The expected list, boxA
            // first, therefore means boxA is Qt's last child and is drawn over the others.
            qtOrder.insert(qtOrder.begin(), child->objectName());
        }
    }
    EXPECT_EQ(qtOrder, (std::vector<QString>{"boxA", "boxB", "boxC", "button", "frame"}));
}

TEST_F(WindowLayerTest, CloneIsAHiddenCopyBelowItsSourceRoutingToIt) {
    auto* canvas = window->find<toolkit::DrawPanel>(QStringLiteral("canvas"));
    int painted = 0;
    // Paints raised by the canvas itself are ignored, so only events that came from another
    // control and were routed here are counted.
    canvas->setHandler(EventKind::paint, [&](toolkit::Event& event) {
        if (event.source != canvas) {
            ++painted;
        }
    });
    // A 1 by 1 picture at 0,0 sets the canvas's first pixel, which is later compared against the
    // copy's.
    canvas->drawPicture(raster::Picture{raster::PictureKind::Bmp, 1, 1, {0xFF00FF00}, false}, 0, 0);

    // cloneControl returns a plain Control pointer; the cast checks the copy has the source's
    // concrete type.
    auto* copy = dynamic_cast<toolkit::DrawPanel*>(window->cloneControl(canvas, "copy"));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->kind(), toolkit::ControlKind::DrawPanel);
    EXPECT_FALSE(copy->isVisible());
    EXPECT_EQ(copy->parent(), canvas->parent());
    // The copy shares the source's parent and sits directly after it in that parent's stack.
    EXPECT_EQ(copy->stackPlace(), canvas->stackPlace() + 1);
    EXPECT_EQ(copy->routeTarget(), canvas);
    // The copy has no paint handler of its own. Its paints reach the canvas's handler only through
    // routeTarget.
    EXPECT_FALSE(copy->hasHandler(EventKind::paint));
    EXPECT_EQ(QRect(copy->left(), copy->top(), copy->width(), copy->height()),
              QRect(canvas->left(), canvas->top(), canvas->width(), canvas->height()));
    EXPECT_EQ(copy->design().border, toolkit::BorderStyle::Sunken);

    // Its own buffer: drawing on one never touches the other.
    EXPECT_EQ(copy->buffer().pixel(0, 0), 0xFFFF0000u);  // the background colour, red
    copy->drawPicture(raster::Picture{raster::PictureKind::Bmp, 1, 1, {0xFF0000FF}, false}, 0, 0);
    // Drawing on the copy left the canvas's pixel as it was.
    EXPECT_EQ(canvas->buffer().pixel(0, 0), 0xFF00FF00u);
    EXPECT_EQ(copy->buffer().pixel(0, 0), 0xFF0000FFu);

    // Its events reach the source's handler, with the copy as their source.
    window->show();
    copy->setVisible(true);
    // Painting happens through the event loop once the copy is visible, so the test waits up to
    // 2000 ms for a paint routed from it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return painted > 0; }, 2000));
}

TEST_F(WindowLayerTest, ReparentingKeepsTheNumbersInTheNewClientArea) {
    auto* canvas = window->find<toolkit::DrawPanel>(QStringLiteral("canvas"));
    toolkit::Control* button = window->find(QStringLiteral("button"));
    // The button moves from the window into the canvas. Its left and top are kept as written, and
    // from then on they are measured from the canvas's client area.
    button->setParentControl(canvas);
    EXPECT_EQ(button->parent(), canvas);
    EXPECT_EQ(button->left(), 0);
    EXPECT_EQ(button->top(), 90);
    // Inside the canvas's border: its client area starts two pixels in.
    EXPECT_EQ(button->widget()->mapTo(canvas->widget(), QPoint(0, 0)), QPoint(2, 92));
}

TEST_F(WindowLayerTest, ShowingActivatesOnceBeforeItReturns) {
    std::vector<EventKind> seen;
    for (EventKind kind : {EventKind::firstActivated, EventKind::activated}) {
        // One handler serves both kinds and records the kind of each event it receives.
        window->setHandler(kind, [&seen](toolkit::Event& event) { seen.push_back(event.kind); });
    }
    window->show();
    // seen is checked right after show without running the event loop, so both events must have
    // been delivered, firstActivated first, before show returned.
    EXPECT_EQ(seen, (std::vector<EventKind>{EventKind::firstActivated, EventKind::activated}));
    // Hiding and showing again may bring further activations. Their number is not pinned here;
    // only the single firstActivated is checked.
    window->setVisible(false);
    window->show();
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), EventKind::firstActivated), 1);
}

// An input method (ibus, fcitx5) shows the text being composed in the box without it being
// the box's text yet: composing raises nothing, and each committed string raises once.
TEST_F(WindowLayerTest, InputMethodCompositionRaisesOnlyOnCommit) {
    record("boxA");
    window->show();
    QLineEdit* edit = box("boxA")->lineEdit();
    edit->setFocus();
    // Builds one input-method event carrying `preedit` and no attributes. A commit string is set
    // only when there is text to commit or something to replace, so a pure composing event carries
    // none.
    const auto compose = [edit](const QString& preedit, const QString& commit, int replaceFrom = 0,
                                int replaceLength = 0) {
        QInputMethodEvent event(preedit, {});
        // replaceFrom counts from the cursor. In the last step the cursor is after "你好吗" at 3, so
        // -1 with length 1 replaces the character at 2, "吗", with "啊", giving "你好啊".
        if (!commit.isEmpty() || replaceLength > 0) {
            event.setCommitString(commit, replaceFrom, replaceLength);
        }
        QApplication::sendEvent(edit, &event);
        QApplication::processEvents();
    };
    struct Step {
        const char* what;
        QString preedit, commit;
        int replaceFrom, replaceLength;
        QString text;
        size_t raises;
    };
    // `text` is the box's real content, which stays empty while "n", "ni" and "你" are only being
    // composed. `raises` is the number of contentChanged events the step must cause.
    const Step steps[] = {
        {"first letter composed", "n", "", 0, 0, "", 0},
        {"composition grows", "ni", "", 0, 0, "", 0},
        {"candidate shown", "你", "", 0, 0, "", 0},
        {"committed", "", "你", 0, 0, "你", 1},
        {"next composition", "hao", "", 0, 0, "你", 0},
        {"two characters committed at once", "", "好吗", 0, 0, "你好吗", 1},
        {"composition abandoned", "", "", 0, 0, "你好吗", 0},
        {"commit replacing the last character", "", "啊", -1, 1, "你好啊", 1},
    };
    for (const Step& step : steps) {
        raised.clear();
        // Each step is sent and the event loop run before checking, so deferred deliveries are
        // counted with their step.
        compose(step.preedit, step.commit, step.replaceFrom, step.replaceLength);
        EXPECT_EQ(edit->text(), step.text) << step.what;
        EXPECT_EQ(raised.size(), step.raises) << step.what;
    }
}

// The frame, its boxes and what a drag may change come from the window's design; a size the
// user may not drag is the window's minimum and maximum, which the window manager keeps.
TEST(WindowDesignTest, FrameSettingsFollowTheDesign) {
    struct Case {
        const char* name;
        toolkit::FrameResizing resizing;
        bool minimizeButton, maximizeButton;
        bool widthFixed, heightFixed;
    };
    const Case cases[] = {
        {"height only", toolkit::FrameResizing::HeightOnly, true, false, true, false},
        {"fixed", toolkit::FrameResizing::None, false, false, true, true},
        {"free", toolkit::FrameResizing::Both, true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        toolkit::WindowDesign design = smallDesign();
        design.resizing = c.resizing;
        design.minimizeButton = c.minimizeButton;
        design.maximizeButton = c.maximizeButton;
        // Each case builds its own window from a modified copy of smallDesign, so the cases do not
        // affect one another.
        toolkit::Window window(design);
        window.buildControls();
        const QWidget* widget = window.widget();
        EXPECT_EQ(bool(widget->windowFlags() & Qt::WindowMinimizeButtonHint), c.minimizeButton);
        EXPECT_EQ(bool(widget->windowFlags() & Qt::WindowMaximizeButtonHint), c.maximizeButton);
        // The close button is expected in every case, whatever the other settings.
        EXPECT_TRUE(widget->windowFlags() & Qt::WindowCloseButtonHint);
        EXPECT_EQ(widget->minimumWidth() == widget->maximumWidth(), c.widthFixed);
        EXPECT_EQ(widget->minimumHeight() == widget->maximumHeight(), c.heightFixed);
        // A width the program writes stays the one the window manager is told to keep.
        window.setWidth(250);
        EXPECT_EQ(window.clientWidth(), 250);
        if (c.widthFixed) {
            EXPECT_EQ(widget->minimumWidth(), 250);
            EXPECT_EQ(widget->maximumWidth(), 250);
        }
    }
}

TEST(WindowDesignTest, AControlDesignedDisabledTakesNoFocus) {
    toolkit::WindowDesign design = smallDesign();
    // controls[1] is boxB.
    design.controls[1].enabled = false;
    // Only the three edit boxes are given tab stops, in order 0, 1 and 2.
    for (int i = 0; i < 3; ++i) {
        design.controls[i].tabStop = true;
        design.controls[i].tabOrder = i;
    }
    toolkit::Window window(design);
    window.buildControls();
    EXPECT_FALSE(window.find(QStringLiteral("boxB"))->widget()->isEnabled());
    EXPECT_TRUE(window.find(QStringLiteral("boxA"))->widget()->isEnabled());
    // The expected cycle keeps the design's tab order but leaves out the disabled boxB, giving
    // only boxA and boxC.
    const std::vector<toolkit::Control*> cycle = window.focusCycle();
    ASSERT_EQ(cycle.size(), 2u);
    EXPECT_EQ(cycle[0]->name(), QStringLiteral("boxA"));
    EXPECT_EQ(cycle[1]->name(), QStringLiteral("boxC"));
}

}  // namespace
