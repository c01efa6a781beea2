#include "toolkit/WindowWidget.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>
#include <QWindow>

#include "toolkit/ControlDesign.h"
#include "toolkit/Window.h"
#include "toolkit/WindowManagerFrame.h"

namespace toolkit {

namespace {

// A title bar, system menu and close box always; the minimise and maximise boxes as designed.
Qt::WindowFlags designedFlags(const WindowDesign& design) {
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                            Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (design.minimizeButton) {
        flags |= Qt::WindowMinimizeButtonHint;
    }
    if (design.maximizeButton) {
        flags |= Qt::WindowMaximizeButtonHint;
    }
    return flags;
}

bool isPlainEscape(const QKeyEvent& event) {
    return event.key() == Qt::Key_Escape && event.modifiers() == Qt::NoModifier &&
           !event.isAutoRepeat();
}

}  // namespace

WindowWidget::WindowWidget(Window& window, const WindowDesign& design)
    : window_(window), resizing_(design.resizing) {
    setWindowFlags(designedFlags(design));
    setAutoFillBackground(true);
}

std::optional<QMargins> WindowWidget::frameExtents() const {
    if (!testAttribute(Qt::WA_WState_Created)) {
        return std::nullopt;
    }
    const bool onX11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>() != nullptr;
    const QWindow* handle = windowHandle();
    return WindowGeometry::frameToCount(
        onX11, onX11 ? reportedFrameExtents(winId()) : std::nullopt,
        handle ? std::optional<QMargins>(handle->frameMargins()) : std::nullopt);
}

QRect WindowWidget::screenArea() const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect();
}

// A size the user may not drag is also the window's minimum and maximum, so that the window
// manager keeps it.
void WindowWidget::requestClientRect(const QRect& rect) {
    switch (resizing_) {
        case FrameResizing::None:
            setFixedSize(rect.size());
            break;
        case FrameResizing::HeightOnly:
            setFixedWidth(rect.width());
            break;
        case FrameResizing::Both:
            break;
    }
    setGeometry(rect);
}

void WindowWidget::sizeChanged() {
    window_.raiseEvent(EventKind::sizeChanged);
}

void WindowWidget::positionChanged() {
    window_.raiseEvent(EventKind::positionChanged);
}

bool WindowWidget::nativeEvent(const QByteArray& eventType, void* message, qintptr* result) {
    // Qt has not handled the event yet: the window layer looks once Qt is done with it.
    if (testAttribute(Qt::WA_WState_Created) && isFrameChange(eventType, message, winId())) {
        QMetaObject::invokeMethod(
            this, [this] { window_.geometry().frameMayHaveChanged(); }, Qt::QueuedConnection);
    }
    return QWidget::nativeEvent(eventType, message, result);
}

void WindowWidget::closeEvent(QCloseEvent* event) {
    bool accept = true;
    window_.closeRequested(accept);
    if (accept) {
        event->accept();
    } else {
        event->ignore();
    }
}

// Keys reach the window when the control that has the focus leaves them.
void WindowWidget::keyPressEvent(QKeyEvent* event) {
    if (isPlainEscape(*event)) {
        event->accept();
        window_.requestClose();
        return;
    }
    event->ignore();
}

// The browser pane takes every key for its page and hands back to the window those the page
// leaves, but of an Esc only its release, used or not: the pane is asked then whether the page
// left the press.
void WindowWidget::keyReleaseEvent(QKeyEvent* event) {
    if (isPlainEscape(*event)) {
        const QWidget* focus = QApplication::focusWidget();
        const auto close = [widget = QPointer<WindowWidget>(this)] {
            if (widget) {
                widget->window_.requestClose();
            }
        };
        for (const auto& control : window_.controls()) {
            if (control->askEscapeLeft(focus, close)) {
                event->accept();
                return;
            }
        }
    }
    event->ignore();
}

void WindowWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    window_.geometry().sizeReported();
}

void WindowWidget::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    window_.geometry().moveReported();
}

void WindowWidget::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange) {
        window_.noticeActivation(isActiveWindow());
    } else if (event->type() == QEvent::WindowStateChange) {
        window_.noticeWindowState();
    }
}

bool WindowWidget::focusNextPrevChild(bool next) {
    return window_.moveFocus(next);
}

}  // namespace toolkit
