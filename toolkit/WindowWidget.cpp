#include "toolkit/WindowWidget.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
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

}  // namespace

WindowWidget::WindowWidget(Window& window, const WindowDesign& design) : window_(window) {
    setWindowFlags(designedFlags(design));
    setAutoFillBackground(true);
}

std::optional<QMargins> WindowWidget::frameExtents() const {
    if (!testAttribute(Qt::WA_WState_Created)) {
        return std::nullopt;
    }
    if (auto extents = reportedFrameExtents(winId())) {
        return extents;
    }
    // Elsewhere, or under a window manager that does not publish its frame, Qt measures the
    // frame from the window tree. While the window is being reparented that measure can come
    // out negative (the client's own size, subtracted): no frame is known yet then.
    const QWindow* handle = windowHandle();
    if (!handle) {
        return std::nullopt;
    }
    const QMargins margins = handle->frameMargins();
    const bool measured = !margins.isNull() && margins.left() >= 0 && margins.top() >= 0 &&
                          margins.right() >= 0 && margins.bottom() >= 0;
    return measured ? std::optional<QMargins>(margins) : std::nullopt;
}

bool WindowWidget::nativeEvent(const QByteArray& eventType, void* message, qintptr* result) {
    // Qt has not handled the event yet: the window layer looks once Qt is done with it.
    if (testAttribute(Qt::WA_WState_Created) && isFrameChange(eventType, message, winId())) {
        QMetaObject::invokeMethod(
            this, [this] { window_.noticeFrame(); }, Qt::QueuedConnection);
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

void WindowWidget::keyPressEvent(QKeyEvent* event) {
    // Keys reach the window when the control that has the focus leaves them. Esc closes the
    // window, but not while the browser pane has the focus: there keys belong to the page.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        const QWidget* focus = QApplication::focusWidget();
        for (const auto& control : window_.controls()) {
            if (control->takesKeysFirst(focus)) {
                event->ignore();
                return;
            }
        }
        event->accept();
        window_.requestClose();
        return;
    }
    event->ignore();
}

void WindowWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    window_.noticeReportedSize();
}

void WindowWidget::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    window_.noticeFrame();
    window_.noticeMoved();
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
