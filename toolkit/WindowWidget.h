// The Qt side of a Window: builds the top-level widget from the window's design, hands Qt's
// and the window manager's window events to our layer, and is the real window that the
// window's geometry reads and asks.
#pragma once

#include <QMargins>
#include <QWidget>
#include <optional>

#include "toolkit/WindowGeometry.h"

namespace toolkit {

class Window;
struct WindowDesign;

class WindowWidget : public QWidget, public WindowGeometry::Host {
  public:
    WindowWidget(Window& window, const WindowDesign& design);

    // The frame the window manager draws around the window (left, top, right, bottom), as it
    // reports it; none while nothing is known (no window manager, or not framed yet).
    std::optional<QMargins> frameExtents() const;

    QRect clientRect() const override { return geometry(); }
    bool isShown() const override { return isVisible(); }
    bool isMinimised() const override { return isMinimized(); }
    std::optional<QMargins> reportedFrame() const override { return frameExtents(); }
    QRect screenArea() const override;
    void requestClientRect(const QRect& rect) override;
    void sizeChanged() override;
    void positionChanged() override;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;

  private:
    Window& window_;
    FrameResizing resizing_;
};

}  // namespace toolkit
