#include "toolkit/Window.h"

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QPalette>
#include <QPixmap>
#include <QScopedValueRollback>
#include <QScreen>
#include <QWindow>
#include <algorithm>

#include "card/paint/PaintBuffer.h"
#include "card/paint/PixelPositions.h"
#include "toolkit/Button.h"
#include "toolkit/ComboBox.h"
#include "toolkit/ControlMakers.h"
#include "toolkit/DrawPanel.h"
#include "toolkit/EditBox.h"
#include "toolkit/FatalError.h"
#include "toolkit/HyperLinker.h"
#include "toolkit/Label.h"
#include "toolkit/ShapeBox.h"
#include "toolkit/WindowManagerFrame.h"
#include "toolkit/WindowWidget.h"
#include "toolkit/WindowlessControl.h"

namespace toolkit {

namespace {

ControlDesign windowRecord(const WindowDesign& design) {
    ControlDesign record;
    record.name = design.name;
    record.kind = ControlKind::Window;
    record.text = design.title;
    record.width = design.outerWidth;
    record.height = design.outerHeight;
    record.backColor = design.backColor;
    return record;
}

QIcon iconFrom(const raster::Picture& picture) {
    if (picture.width <= 0 || picture.height <= 0) {
        return {};
    }
    return QIcon(QPixmap::fromImage(paint::imageView(picture).copy()));
}

}  // namespace

Window::Window(const WindowDesign& design)
    : Control(this, windowRecord(design), nullptr), windowDesign_(design) {
    windowWidget_ = new WindowWidget(*this, design);
    adoptWidget(windowWidget_);
    windowWidget_->setWindowTitle(design.title);
    QPalette palette = windowWidget_->palette();
    palette.setColor(QPalette::Window, paint::backgroundColor(design.backColor));
    windowWidget_->setPalette(palette);
    if (design.icon) {
        windowWidget_->setWindowIcon(iconFrom(*design.icon));
    }
    // The platform window exists from here on, and every place is given for the client area,
    // which Qt hands to the window manager as is (static gravity). No frame is known before a
    // window manager has framed the window on the screen: until then the outer rectangle is
    // the client rectangle.
    static_cast<void>(windowWidget_->winId());
    setClientGeometry(QRect(centredCorner(), QSize(design.outerWidth, design.outerHeight)));
    // Qt reports the first move and resize when the window is first shown; they change
    // nothing, so they raise nothing.
    reportedClientSize_ = QSize(clientWidth(), clientHeight());
    reportedPosition_ = QPoint(left(), top());
    stacks_[nullptr] = {};
}

// Centred on the screen (above and left of it on a small screen).
QPoint Window::centredCorner() const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        return {};
    }
    const QRect area = screen->geometry();
    return {area.x() + paint::centredOffset(area.width(), windowDesign_.outerWidth),
            area.y() + paint::centredOffset(area.height(), windowDesign_.outerHeight)};
}

Window::~Window() {
    controls_.clear();
    delete windowWidget_;
}

std::unique_ptr<Control> Window::makeControl(const ControlDesign& design) {
    switch (design.kind) {
        case ControlKind::EditBox:
            return std::make_unique<EditBox>(this, design);
        case ControlKind::ComboBox:
            return std::make_unique<ComboBox>(this, design);
        case ControlKind::Button:
            return std::make_unique<Button>(this, design);
        case ControlKind::Label:
            return std::make_unique<Label>(this, design);
        case ControlKind::ShapeBox:
            return std::make_unique<ShapeBox>(this, design);
        case ControlKind::HyperLinker:
            return std::make_unique<HyperLinker>(this, design);
        case ControlKind::DrawPanel:
            return std::make_unique<DrawPanel>(this, design);
        case ControlKind::HtmlViewer:
            if (const ControlMaker& maker = registeredControlMaker(design.kind)) {
                return maker(this, design);
            }
            raiseFatalError(0, QStringLiteral("控件 %1 的类型无法创建").arg(design.name));
        case ControlKind::CommonDlg:
        case ControlKind::Window:
            return std::make_unique<WindowlessControl>(this, design);
    }
    return nullptr;
}

void Window::buildControls() {
    for (const ControlDesign& design : windowDesign_.controls) {
        std::unique_ptr<Control> control = makeControl(design);
        if (control->widget()) {
            control->widget()->hide();
        }
        controls_.push_back(std::move(control));
    }
    for (const auto& control : controls_) {
        Control* parent = find(control->design().parent);
        control->parent_ = parent == control.get() ? nullptr : parent;
        if (QWidget* widget = control->widget()) {
            widget->setParent(control->parent_ ? control->parent_->clientHost() : windowWidget_);
            widget->hide();
            control->applyGeometry();
        }
        auto& stack = stacks_[control->parent_];
        stack.push_back(control.get());
    }
    for (auto& [parent, stack] : stacks_) {
        std::stable_sort(stack.begin(), stack.end(), [](const Control* a, const Control* b) {
            return a->design().stackPlace < b->design().stackPlace;
        });
        syncStack(parent);
    }
    for (const auto& control : controls_) {
        control->setVisible(control->design().visible && control->kind() != ControlKind::CommonDlg);
    }
}

Control* Window::find(const QString& name) const {
    if (name.isEmpty()) {
        return nullptr;
    }
    if (name == this->name()) {
        return const_cast<Window*>(this);
    }
    for (const auto& control : controls_) {
        if (control->name() == name) {
            return control.get();
        }
    }
    return nullptr;
}

Control* Window::cloneControl(Control* source, const QString& name) {
    if (!source || source == this || source->window() != this) {
        return nullptr;
    }
    ControlDesign design = source->design();
    design.name = name.isEmpty() ? source->name() + QStringLiteral("#%1").arg(++cloneCount_) : name;
    design.visible = false;
    std::unique_ptr<Control> copy = makeControl(design);
    Control* clone = copy.get();
    controls_.push_back(std::move(copy));
    clone->parent_ = source->parent_;
    if (QWidget* widget = clone->widget()) {
        widget->setParent(clone->parent_ ? clone->parent_->clientHost() : windowWidget_);
        widget->hide();
        clone->applyGeometry();
    }
    clone->visibleSetting_ = false;
    placeBelow(clone, source);
    redirectEvents(clone, source);
    return clone;
}

const std::vector<Control*>& Window::stackOf(const Control* parent) const {
    static const std::vector<Control*> none;
    const auto it = stacks_.find(parent);
    return it == stacks_.end() ? none : it->second;
}

void Window::placeInStack(Control* control, int place) {
    auto& stack = stacks_[control->parent_];
    place = std::clamp(place, 0, static_cast<int>(stack.size()));
    stack.insert(stack.begin() + place, control);
    syncStack(control->parent_);
}

void Window::placeBelow(Control* control, Control* source) {
    auto& stack = stacks_[control->parent_];
    const auto it = std::find(stack.begin(), stack.end(), source);
    stack.insert(it == stack.end() ? stack.end() : it + 1, control);
    syncStack(control->parent_);
}

void Window::removeFromStack(Control* control) {
    auto& stack = stacks_[control->parent_];
    stack.erase(std::remove(stack.begin(), stack.end(), control), stack.end());
}

void Window::syncStack(const Control* parent) {
    // Raising each from the bottom up leaves Qt's sibling order equal to ours.
    const auto& stack = stacks_[parent];
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        if (QWidget* widget = (*it)->widget()) {
            widget->raise();
        }
    }
}

// Qt's own idea of the frame is re-read only after a move or resize: the window layer keeps
// the frame as the window manager last reported it, around the client rectangle Qt knows.
int Window::left() const {
    return windowWidget_ ? windowWidget_->geometry().x() - frame_.left() : 0;
}
int Window::top() const {
    return windowWidget_ ? windowWidget_->geometry().y() - frame_.top() : 0;
}

int Window::width() const {
    if (!windowWidget_ || windowWidget_->isMinimized()) {
        return 0;
    }
    return windowWidget_->width() + frame_.left() + frame_.right();
}

int Window::height() const {
    if (!windowWidget_ || windowWidget_->isMinimized()) {
        return 0;
    }
    return windowWidget_->height() + frame_.top() + frame_.bottom();
}

int Window::clientWidth() const {
    return windowWidget_ && !windowWidget_->isMinimized() ? windowWidget_->width() : 0;
}

int Window::clientHeight() const {
    return windowWidget_ && !windowWidget_->isMinimized() ? windowWidget_->height() : 0;
}

void Window::setLeft(int value) {
    if (windowWidget_) {
        const QPoint client = windowWidget_->geometry().topLeft();
        setClientGeometry(
            QRect(QPoint(clampPosition(value) + frame_.left(), client.y()), windowWidget_->size()));
        noticeMoved();
    }
}

void Window::setTop(int value) {
    if (windowWidget_) {
        const QPoint client = windowWidget_->geometry().topLeft();
        setClientGeometry(
            QRect(QPoint(client.x(), clampPosition(value) + frame_.top()), windowWidget_->size()));
        noticeMoved();
    }
}

// A minimised window has no size to change: writes wait for nothing and are dropped; the
// restore raises sizeChanged and the layout is made again from the restored size.
// Writing the width or height the window already has changes nothing and raises nothing. (A
// size change that the window manager reports late would otherwise be asked for again, undoing
// a later one.)
void Window::setWidth(int value) {
    if (!windowWidget_ || windowWidget_->isMinimized() || clampSize(value) == width()) {
        return;
    }
    applyOuterSize(clampSize(value), pendingClientSize_ ? pendingClientSize_->height() +
                                                              frame_.top() + frame_.bottom()
                                                        : height());
    noticeClientSize();
}

void Window::setHeight(int value) {
    if (!windowWidget_ || windowWidget_->isMinimized() || clampSize(value) == height()) {
        return;
    }
    applyOuterSize(
        pendingClientSize_ ? pendingClientSize_->width() + frame_.left() + frame_.right() : width(),
        clampSize(value));
    noticeClientSize();
}

void Window::applyOuterSize(int width, int height) {
    setClientGeometry(QRect(
        windowWidget_->geometry().topLeft(),
        QSize(width - frame_.left() - frame_.right(), height - frame_.top() - frame_.bottom())));
}

// The client rectangle, in screen coordinates once the window exists. A size the user may not
// drag is also the window's minimum and maximum, so that the window manager keeps it.
void Window::setClientGeometry(const QRect& geometry) {
    // Qt reports the intermediate steps at once; the caller notices the result.
    const QScopedValueRollback<bool> applying(applyingGeometry_, true);
    const QSize size = geometry.size().expandedTo(QSize(0, 0));
    switch (windowDesign_.resizing) {
        case FrameResizing::None:
            windowWidget_->setFixedSize(size);
            break;
        case FrameResizing::HeightOnly:
            windowWidget_->setFixedWidth(size.width());
            break;
        case FrameResizing::Both:
            break;
    }
    windowWidget_->setGeometry(QRect(geometry.topLeft(), size));
    if (windowWidget_->isVisible()) {
        pendingClientSize_ = size;
    }
}

void Window::setVisible(bool visible) {
    if (visible) {
        show();
    } else if (windowWidget_) {
        windowWidget_->hide();
    }
}

void Window::show() {
    if (!windowWidget_ || !windowWidget_->isHidden()) {
        return;
    }
    windowWidget_->show();
    windowWidget_->raise();
    windowWidget_->activateWindow();
    windowWidget_->repaint();
    // The X server activates windows asynchronously; the layer raises the activation here so
    // that it is handled before show returns.
    noticeActivation(true);
}

void Window::noticeActivation(bool active) {
    if (destroying_ || active == active_) {
        return;
    }
    active_ = active;
    if (!active) {
        raiseEvent(EventKind::deactivated);
        return;
    }
    if (!firstActivated_) {
        firstActivated_ = true;
        raiseEvent(EventKind::firstActivated);
    }
    raiseEvent(EventKind::activated);
}

// A window manager frames the window only once it is on the screen, after the window was
// sized and placed. The first time a frame shows up, the window is placed again: the designed
// outer size now includes frame and title bar, and the frame stands centred.
void Window::noticeFrame() {
    if (destroying_ || applyingGeometry_ || !windowWidget_ || windowWidget_->isHidden()) {
        return;
    }
    const QMargins frame = windowWidget_->frameExtents().value_or(QMargins());
    if (frame == frame_) {
        return;
    }
    frame_ = frame;
    if (!placedInFrame_ && !frame_.isNull() && !windowWidget_->isMinimized()) {
        placedInFrame_ = true;
        placeInFrame();
        noticeClientSize();
    }
    noticeMoved();
}

// A width that is the program's stays as the program made it: only the height makes room for
// the frame. (Changing it back and forth while the window manager is still framing the window
// races with the window manager's own notices.)
void Window::placeInFrame() {
    const QPoint corner = centredCorner();
    const int width = windowDesign_.resizing == FrameResizing::HeightOnly
                          ? windowWidget_->width()
                          : windowDesign_.outerWidth - frame_.left() - frame_.right();
    setClientGeometry(QRect(corner.x() + frame_.left(), corner.y() + frame_.top(), width,
                            windowDesign_.outerHeight - frame_.top() - frame_.bottom()));
}

// A window without a maximise box may still be maximised by a window manager that offers it
// anyway (openbox does for any window whose size can change, from its title bar or menu). The
// window asks at once to be restored: the window manager puts back the size and place it had
// before, and the layout follows. (Asking for a size of its own here would race with the
// window manager's restore.)
void Window::noticeWindowState() {
    if (destroying_ || !windowWidget_) {
        return;
    }
    const Qt::WindowStates maximisedStates = Qt::WindowMaximized | Qt::WindowFullScreen;
    if (!windowDesign_.maximizeButton && (windowWidget_->windowState() & maximisedStates)) {
        QMetaObject::invokeMethod(
            windowWidget_,
            [widget = windowWidget_, maximisedStates] {
                widget->setWindowState(widget->windowState() & ~maximisedStates);
            },
            Qt::QueuedConnection);
    }
    noticeClientSize();
}

void Window::noticeClientSize() {
    if (destroying_ || applyingGeometry_) {
        return;
    }
    noticeFrame();
    const QSize size(clientWidth(), clientHeight());
    if (size == reportedClientSize_) {
        return;
    }
    reportedClientSize_ = size;
    raiseEvent(EventKind::sizeChanged);
}

void Window::noticeReportedSize() {
    if (!applyingGeometry_ && windowWidget_ && windowWidget_->size() == pendingClientSize_) {
        pendingClientSize_.reset();
    }
    noticeClientSize();
}

void Window::raiseSizeChanged() {
    reportedClientSize_ = QSize(clientWidth(), clientHeight());
    raiseEvent(EventKind::sizeChanged);
}

void Window::noticeMoved() {
    const QPoint position(left(), top());
    if (destroying_ || applyingGeometry_ || position == reportedPosition_) {
        return;
    }
    reportedPosition_ = position;
    raiseEvent(EventKind::positionChanged);
}

void Window::requestClose() {
    if (destroying_ || !windowWidget_) {
        return;
    }
    // Queued: the request may come from inside a control's own key handling.
    QMetaObject::invokeMethod(
        windowWidget_,
        [widget = QPointer<QWidget>(windowWidget_)] {
            if (widget) {
                widget->close();
            }
        },
        Qt::QueuedConnection);
}

void Window::closeRequested(bool& accept) {
    if (destroying_) {
        accept = true;
        return;
    }
    accept = raiseEvent(EventKind::canClose).answer;
    if (accept) {
        destroying_ = true;
        // Queued on the window's widget: a window deleted meanwhile takes the request along.
        QMetaObject::invokeMethod(
            windowWidget_, [this] { destroyWindow(); }, Qt::QueuedConnection);
    }
}

void Window::destroyWindow() {
    if (destroyed_) {
        return;
    }
    destroying_ = true;
    windowWidget_->hide();
    // The window has left the screen; its handler may still show a box of its own.
    raiseEvent(EventKind::willBeDestroyed);
    destroyed_ = true;
    controls_.clear();
    stacks_.clear();
    windowWidget_->deleteLater();
    windowWidget_ = nullptr;
    if (onDestroyed_) {
        onDestroyed_();
    }
}

std::vector<Control*> Window::focusCycle() const {
    std::vector<Control*> cycle;
    for (const auto& control : controls_) {
        const QWidget* widget = control->widget();
        if (control->design().tabStop && widget && !widget->isHidden() && widget->isEnabled()) {
            cycle.push_back(control.get());
        }
    }
    std::stable_sort(cycle.begin(), cycle.end(), [](const Control* a, const Control* b) {
        return a->design().tabOrder < b->design().tabOrder;
    });
    return cycle;
}

bool Window::moveFocus(bool forward) {
    const std::vector<Control*> cycle = focusCycle();
    if (cycle.empty()) {
        return false;
    }
    const QWidget* focus = QApplication::focusWidget();
    int current = -1;
    for (int i = 0; i < static_cast<int>(cycle.size()) && current < 0; ++i) {
        for (const QWidget* w = focus; w; w = w->parentWidget()) {
            if (w == cycle[i]->widget()) {
                current = i;
                break;
            }
        }
    }
    const int n = static_cast<int>(cycle.size());
    const int next = current < 0 ? (forward ? 0 : n - 1) : (current + (forward ? 1 : n - 1)) % n;
    cycle[next]->widget()->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

}  // namespace toolkit
