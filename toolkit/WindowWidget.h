// The Qt side of a Window: builds the top-level widget from the window's design and hands Qt's
// and the window manager's window events to our layer.
#pragma once

#include <QMargins>
#include <QWidget>
#include <optional>

namespace toolkit {

class Window;
struct WindowDesign;

class WindowWidget : public QWidget {
  public:
    WindowWidget(Window& window, const WindowDesign& design);

    // The frame the window manager draws around the window (left, top, right, bottom), as it
    // reports it; none while nothing is known (no window manager, or not framed yet).
    std::optional<QMargins> frameExtents() const;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;

  private:
    Window& window_;
};

}  // namespace toolkit
