// Where the window stands and how big it is, from what a window manager reports: a window
// manager played by the test, which grants or holds back what the window asks.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "toolkit/WindowGeometry.h"

namespace {

using toolkit::FrameResizing;
using toolkit::WindowGeometry;

// openbox's frame on these machines: 1 pixel at the sides, a 20-pixel title bar, 5 below.
const QMargins openboxFrame(1, 20, 1, 5);

// One event that the test's window manager plays. Only the field its kind reads matters: frame for
// Frame, client for Report, and value for the two writes. Minimise and Restore carry nothing.
struct Step {
    enum Kind { Show, Frame, Report, Minimise, Restore, WriteWidth, WriteHeight } kind;
    std::optional<QMargins> frame = std::nullopt;
    QRect client = {};
    int value = 0;
};

Step show() {
    return {Step::Show};
}
// An empty optional stands for a window manager that publishes no frame at all.
Step frame(std::optional<QMargins> margins) {
    return {Step::Frame, margins};
}
// The window manager tells the client rectangle it gave the window.
Step report(int x, int y, int width, int height) {
    // The frame field is left empty so this step carries only the client rectangle.
    return {Step::Report, std::nullopt, QRect(x, y, width, height)};
}
Step writeWidth(int value) {
    return {Step::WriteWidth, std::nullopt, {}, value};
}
Step writeHeight(int value) {
    return {Step::WriteHeight, std::nullopt, {}, value};
}

// The real window as the toolkit keeps it: a rectangle asked for is taken at once (and
// reported at once, which the geometry must not count); what the window manager makes of it
// comes in later reports.
class FakeWindow : public WindowGeometry::Host {
  public:
    QRect clientRect() const override { return client; }
    bool isShown() const override { return shown; }
    bool isMinimised() const override { return minimised; }
    std::optional<QMargins> reportedFrame() const override { return frame; }
    // A fixed 1024 x 768 screen, so placeCentred puts the designed 640 x 451 corner at (1024 -
    // 640) / 2 = 192 and (768 - 451) / 2 = 158, with the half pixel dropped.
    QRect screenArea() const override { return {0, 0, 1024, 768}; }
    // Each request is recorded, taken at once and echoed straight back as size and move reports.
    // Most cases still expect zero moves, so the geometry must not count these echoes as changes
    // made by the window manager.
    void requestClientRect(const QRect& rect) override {
        requests.push_back(rect);
        client = rect;
        geometry->sizeReported();
        geometry->moveReported();
    }
    void sizeChanged() override { ++sizeChanges; }
    void positionChanged() override { ++moves; }

    // Each step calls the geometry hook that matches what the real window would hear. A frame
    // change calls only frameMayHaveChanged. Minimise and Restore call only
    // clientSizeMayHaveChanged, leaving the client rectangle as it was.
    void play(const Step& step) {
        switch (step.kind) {
            case Step::Show:
                shown = true;
                geometry->sizeReported();
                geometry->moveReported();
                break;
            case Step::Frame:
                frame = step.frame;
                geometry->frameMayHaveChanged();
                break;
            case Step::Report:
                client = step.client;
                geometry->sizeReported();
                geometry->moveReported();
                break;
            case Step::Minimise:
            case Step::Restore:
                minimised = step.kind == Step::Minimise;
                geometry->clientSizeMayHaveChanged();
                break;
            case Step::WriteWidth:
                geometry->setWidth(step.value);
                break;
            case Step::WriteHeight:
                geometry->setHeight(step.value);
                break;
        }
    }

    // This must be set before any step is played or any request is made, because both call through
    // it.
    WindowGeometry* geometry = nullptr;
    QRect client;
    bool shown = false;
    bool minimised = false;
    std::optional<QMargins> frame;
    std::vector<QRect> requests;
    int sizeChanges = 0;
    int moves = 0;
};

struct Case {
    const char* name;
    FrameResizing resizing;
    std::vector<Step> steps;
    // Outer is what the program reads through left, top, width and height. Client is the rectangle
    // the fake holds at the end. The counts are the size-change and move notifications and the
    // client rectangles requested.
    QRect outer;  // left, top, width, height as the program reads them
    QRect client;
    int sizeChanges, moves, requests;
};

// Designed 640 x 451 on a 1024 x 768 screen: the outer corner belongs at 192, 158.
TEST(WindowGeometryTest, FollowsTheWindowManagersReports) {
    // Trace of the openbox cases: the frame (1, 20, 1, 5) places the client at 192 + 1 = 193 and
    // 158 + 20 = 178, with height 451 - 20 - 5 = 426. Under HeightOnly the width stays 640, so the
    // outer width is 642. Under Both the outer width is kept at 640, so the client narrows to 638.
    // A bottom drag reported as 476 reads as 476 + 25 = 501.
    const Case cases[] = {
        {"no window manager: the client is the whole window",
         FrameResizing::HeightOnly,
         {show()},
         {192, 158, 640, 451},
         {192, 158, 640, 451},
         0,
         0,
         1},
        {"a frame arriving after the window is shown: placed again inside it, corner kept",
         FrameResizing::HeightOnly,
         {show(), frame(openboxFrame), report(193, 178, 640, 426)},
         {192, 158, 642, 451},
         {193, 178, 640, 426},
         1,
         0,
         2},
        {"a frame that the program's width does not keep makes room at the sides too",
         FrameResizing::Both,
         {show(), frame(openboxFrame)},
         {192, 158, 640, 451},
         {193, 178, 638, 426},
         1,
         0,
         2},
        {"a frame known before the window is shown counts once it is",
         FrameResizing::HeightOnly,
         {frame(openboxFrame), show()},
         {192, 158, 642, 451},
         {193, 178, 640, 426},
         1,
         0,
         2},
        {"no frame published (as under Weston's XWayland): no frame counted",
         FrameResizing::HeightOnly,
         {show(), frame(std::nullopt), report(192, 158, 640, 451)},
         {192, 158, 640, 451},
         {192, 158, 640, 451},
         0,
         0,
         1},
        {"a maximise, then the window manager's restore",
         FrameResizing::HeightOnly,
         {show(), frame(openboxFrame), report(1, 20, 1022, 743), report(193, 178, 640, 426)},
         {192, 158, 642, 451},
         {193, 178, 640, 426},
         3,
         2,
         2},
        {"a drag of the bottom edge",
         FrameResizing::HeightOnly,
         {show(), frame(openboxFrame), report(193, 178, 640, 476)},
         {192, 158, 642, 501},
         {193, 178, 640, 476},
         2,
         0,
         2},
        {"a width written while a late report undoes a height asked for keeps that height",
         FrameResizing::HeightOnly,
         {show(), frame(openboxFrame), writeHeight(501), report(193, 178, 640, 426),
          writeWidth(637), report(193, 178, 635, 476)},
         {192, 158, 637, 501},
         {193, 178, 635, 476},
         4,
         0,
         4},
        {"writing the size the window has asks for nothing",
         FrameResizing::HeightOnly,
         {show(), frame(openboxFrame), writeWidth(642), writeHeight(451)},
         {192, 158, 642, 451},
         {193, 178, 640, 426},
         1,
         0,
         2},
        {"a minimised window has no size, and writes to it are dropped",
         FrameResizing::HeightOnly,
         {show(), frame(openboxFrame), {Step::Minimise}, writeWidth(700), writeHeight(300)},
         {192, 158, 0, 0},
         {193, 178, 640, 426},
         2,
         0,
         2},
        {"restored, it has its size again",
         FrameResizing::HeightOnly,
         {show(), frame(openboxFrame), {Step::Minimise}, writeHeight(300), {Step::Restore}},
         {192, 158, 642, 451},
         {193, 178, 640, 426},
         3,
         0,
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWindow window;
        // The geometry is built on the fake before the fake can call back into it, so the back
        // pointer is set on the next line.
        WindowGeometry geometry(window, QSize(640, 451), c.resizing);
        window.geometry = &geometry;
        // Placing the window counts as the first request: the no-window-manager case expects
        // exactly one, and cases with a frame expect a second one when the client is placed again
        // inside it.
        geometry.placeCentred();
        for (const Step& step : c.steps) {
            window.play(step);
        }
        EXPECT_EQ(QRect(geometry.left(), geometry.top(), geometry.width(), geometry.height()),
                  c.outer);
        EXPECT_EQ(window.client, c.client);
        EXPECT_EQ(window.sizeChanges, c.sizeChanges);
        EXPECT_EQ(window.moves, c.moves);
        EXPECT_EQ(static_cast<int>(window.requests.size()), c.requests);
    }
}

TEST(WindowGeometryTest, ProgramWritesMoveTheFrameCorner) {
    FakeWindow window;
    WindowGeometry geometry(window, QSize(640, 451), FrameResizing::HeightOnly);
    window.geometry = &geometry;
    geometry.placeCentred();
    window.play(show());
    window.play(frame(openboxFrame));
    // Writes set the outer corner: the client goes to 10 + 1 = 11 and -5 + 20 = 15, and each write
    // counts as one move.
    geometry.setLeft(10);
    geometry.setTop(-5);
    EXPECT_EQ(window.client.topLeft(), QPoint(11, 15));
    EXPECT_EQ(QPoint(geometry.left(), geometry.top()), QPoint(10, -5));
    EXPECT_EQ(window.moves, 2);
    // Nothing is reported once the window is going.
    geometry.retire();
    window.play(report(0, 0, 640, 300));
    EXPECT_EQ(window.moves, 2);
    EXPECT_EQ(window.sizeChanges, 1);
}

TEST(WindowGeometryTest, RaisingSizeChangedRaisesItForAnUnchangedSize) {
    FakeWindow window;
    WindowGeometry geometry(window, QSize(640, 451), FrameResizing::HeightOnly);
    window.geometry = &geometry;
    geometry.placeCentred();
    // This is raised with no report and no write, and the count still goes from 0 to 1.
    geometry.raiseSizeChanged();
    EXPECT_EQ(window.sizeChanges, 1);
}

TEST(WindowGeometryTest, FrameToCountTrustsOnlyWhatTheWindowManagerPublishesOnX11) {
    struct FrameCase {
        const char* name;
        bool onX11;
        std::optional<QMargins> published, measured, counted;
    };
    // On X11 only what the window manager publishes is counted, and anything measured is ignored.
    // Elsewhere the measured frame counts unless it is all zero or negative.
    const FrameCase cases[] = {
        {"X11, published", true, openboxFrame, openboxFrame, openboxFrame},
        {"X11, published as none at all (an undecorated window)", true, QMargins(),
         QMargins(0, 0, 0, 0), QMargins()},
        // Weston frames the window in a larger one that holds its shadows, and publishes
        // nothing: Qt measures the shadows too.
        {"X11, nothing published, a frame window larger than the frame", true, std::nullopt,
         QMargins(38, 65, 38, 32), std::nullopt},
        {"X11, not framed yet", true, std::nullopt, std::nullopt, std::nullopt},
        {"elsewhere, measured", false, std::nullopt, QMargins(4, 30, 4, 4), QMargins(4, 30, 4, 4)},
        {"elsewhere, measured negative while reparenting", false, std::nullopt,
         QMargins(0, 0, -640, -451), std::nullopt},
        {"elsewhere, nothing measured", false, std::nullopt, QMargins(), std::nullopt},
    };
    for (const FrameCase& c : cases) {
        EXPECT_EQ(WindowGeometry::frameToCount(c.onX11, c.published, c.measured), c.counted)
            << c.name;
    }
}

}  // namespace
