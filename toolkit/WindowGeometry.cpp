#include "toolkit/WindowGeometry.h"

#include <QScopedValueRollback>

#include "paint/PixelPositions.h"

namespace toolkit {

std::optional<QMargins> WindowGeometry::frameToCount(bool onX11, std::optional<QMargins> published,
                                                     std::optional<QMargins> measured) {
    if (onX11) {
        return published;
    }
    if (!measured || measured->isNull()) {
        return std::nullopt;
    }
    const bool negative = measured->left() < 0 || measured->top() < 0 || measured->right() < 0 ||
                          measured->bottom() < 0;
    return negative ? std::nullopt : measured;
}

WindowGeometry::WindowGeometry(Host& host, QSize designedOuterSize, FrameResizing resizing)
    : host_(host), designedOuterSize_(designedOuterSize), resizing_(resizing) {}

void WindowGeometry::placeCentred() {
    request(QRect(centredCorner(), designedOuterSize_));
    // Qt reports the first move and resize when the window is first shown; they change
    // nothing, so they raise nothing.
    reportedClientSize_ = QSize(clientWidth(), clientHeight());
    reportedPosition_ = QPoint(left(), top());
}

// Centred on the screen (above and left of it on a small screen).
QPoint WindowGeometry::centredCorner() const {
    const QRect area = host_.screenArea();
    if (!area.isValid()) {
        return {};
    }
    return {area.x() + paint::centredOffset(area.width(), designedOuterSize_.width()),
            area.y() + paint::centredOffset(area.height(), designedOuterSize_.height())};
}

// The toolkit's own idea of the frame is re-read only after a move or resize: the geometry
// keeps the frame as the window manager last reported it, around the client rectangle.
int WindowGeometry::left() const {
    return host_.clientRect().x() - frame_.left();
}
int WindowGeometry::top() const {
    return host_.clientRect().y() - frame_.top();
}
int WindowGeometry::width() const {
    return host_.isMinimised() ? 0 : host_.clientRect().width() + frame_.left() + frame_.right();
}
int WindowGeometry::height() const {
    return host_.isMinimised() ? 0 : host_.clientRect().height() + frame_.top() + frame_.bottom();
}
int WindowGeometry::clientWidth() const {
    return host_.isMinimised() ? 0 : host_.clientRect().width();
}
int WindowGeometry::clientHeight() const {
    return host_.isMinimised() ? 0 : host_.clientRect().height();
}

void WindowGeometry::setLeft(int value) {
    const QRect client = host_.clientRect();
    request(QRect(QPoint(value + frame_.left(), client.y()), client.size()));
    noticePosition();
}

void WindowGeometry::setTop(int value) {
    const QRect client = host_.clientRect();
    request(QRect(QPoint(client.x(), value + frame_.top()), client.size()));
    noticePosition();
}

// A minimised window has no size to change: writes wait for nothing and are dropped; the
// restore raises sizeChanged and the layout is made again from the restored size.
// Writing the width or height the window already has changes nothing and raises nothing. (A
// size change that the window manager reports late would otherwise be asked for again, undoing
// a later one.)
void WindowGeometry::setWidth(int value) {
    if (host_.isMinimised() || value == width()) {
        return;
    }
    requestOuterSize(value, pendingClientSize_
                                ? pendingClientSize_->height() + frame_.top() + frame_.bottom()
                                : height());
    clientSizeMayHaveChanged();
}

void WindowGeometry::setHeight(int value) {
    if (host_.isMinimised() || value == height()) {
        return;
    }
    requestOuterSize(
        pendingClientSize_ ? pendingClientSize_->width() + frame_.left() + frame_.right() : width(),
        value);
    clientSizeMayHaveChanged();
}

void WindowGeometry::requestOuterSize(int width, int height) {
    request(QRect(host_.clientRect().topLeft(), QSize(width - frame_.left() - frame_.right(),
                                                      height - frame_.top() - frame_.bottom())));
}

void WindowGeometry::request(const QRect& client) {
    // The window reports the intermediate steps at once; the caller notices the result.
    const QScopedValueRollback<bool> requesting(requesting_, true);
    const QSize size = client.size().expandedTo(QSize(0, 0));
    host_.requestClientRect(QRect(client.topLeft(), size));
    if (host_.isShown()) {
        pendingClientSize_ = size;
    }
}

// A window manager frames the window only once it is on the screen, after the window was
// sized and placed. The first time a frame shows up, the window is placed again: the designed
// outer size now includes frame and title bar, and the frame stands centred.
void WindowGeometry::frameMayHaveChanged() {
    if (retired_ || requesting_ || !host_.isShown()) {
        return;
    }
    const QMargins frame = host_.reportedFrame().value_or(QMargins());
    if (frame == frame_) {
        return;
    }
    frame_ = frame;
    if (!placedInFrame_ && !frame_.isNull() && !host_.isMinimised()) {
        placedInFrame_ = true;
        placeInFrame();
        clientSizeMayHaveChanged();
    }
    noticePosition();
}

// A width that is the program's stays as the program made it: only the height makes room for
// the frame. (Changing it back and forth while the window manager is still framing the window
// races with the window manager's own notices.)
void WindowGeometry::placeInFrame() {
    const QPoint corner = centredCorner();
    const int width = resizing_ == FrameResizing::HeightOnly
                          ? host_.clientRect().width()
                          : designedOuterSize_.width() - frame_.left() - frame_.right();
    request(QRect(corner.x() + frame_.left(), corner.y() + frame_.top(), width,
                  designedOuterSize_.height() - frame_.top() - frame_.bottom()));
}

void WindowGeometry::clientSizeMayHaveChanged() {
    if (retired_ || requesting_) {
        return;
    }
    frameMayHaveChanged();
    const QSize size(clientWidth(), clientHeight());
    if (size == reportedClientSize_) {
        return;
    }
    reportedClientSize_ = size;
    host_.sizeChanged();
}

void WindowGeometry::sizeReported() {
    if (!requesting_ && pendingClientSize_ && host_.clientRect().size() == *pendingClientSize_) {
        pendingClientSize_.reset();
    }
    clientSizeMayHaveChanged();
}

void WindowGeometry::moveReported() {
    frameMayHaveChanged();
    noticePosition();
}

void WindowGeometry::raiseSizeChanged() {
    reportedClientSize_ = QSize(clientWidth(), clientHeight());
    host_.sizeChanged();
}

void WindowGeometry::noticePosition() {
    const QPoint position(left(), top());
    if (retired_ || requesting_ || position == reportedPosition_) {
        return;
    }
    reportedPosition_ = position;
    host_.positionChanged();
}

}  // namespace toolkit
