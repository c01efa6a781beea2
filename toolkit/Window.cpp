/*
 * Builds a top-level window on a Qt widget and connects its parts. The constructor makes the
 * WindowWidget, styles it, creates the platform window and hands placement to a WindowGeometry
 * that reads the widget. buildControls then makes, parents, stacks and shows the designed
 * controls. Later the widget reports activation, window-state and close events here. A close the
 * handler accepts queues destroyWindow, which clears the controls and nulls windowWidget_; after
 * that every geometry getter returns 0 and every setter does nothing.
 */
#include "toolkit/Window.h"

#include <QApplication>
#include <QIcon>
#include <QPalette>
#include <QPixmap>
#include <algorithm>

#include "paint/PaintBuffer.h"
#include "toolkit/ControlFactory.h"
#include "toolkit/FocusCycle.h"
#include "toolkit/WindowWidget.h"

namespace toolkit {

namespace {

// The window as its own control record, so the Control base holds its name, title as text,
// designed outer size and back colour.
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

// A picture with no pixels gives a null icon. copy() gives the pixmap an image of its own.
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
    geometry_ = std::make_unique<WindowGeometry>(
        *windowWidget_, QSize(design.outerWidth, design.outerHeight), design.resizing);
    // The platform window exists from here on, and every place is given for the client area,
    // which Qt hands to the window manager as is (static gravity).
    static_cast<void>(windowWidget_->winId());
    geometry_->placeCentred();
}

// Controls go first, while their widgets, children of the window widget, still exist; deleting the
// window widget takes any child widget left. After destroyWindow the pointer is null and the
// delete does nothing.
Window::~Window() {
    controls_.clear();
    delete windowWidget_;
}

void Window::buildControls() {
    for (const ControlDesign& design : windowDesign_.controls) {
        std::unique_ptr<Control> control = makeControl(this, design);
        if (control->widget()) {
            control->widget()->hide();
        }
        controls_.push_back(std::move(control));
    }
    // All controls exist before any is parented, so a parent listed later in the design can still
    // be found by name. A control naming itself or an unknown or empty parent sits on the window.
    std::vector<Control*> built;
    for (const auto& control : controls_) {
        Control* parent = find(control->design().parent);
        attach(control.get(), parent == control.get() ? nullptr : parent);
        built.push_back(control.get());
    }
    stacking_.build(built);
    // A common dialog control is never shown here, whatever its visible setting.
    for (const auto& control : controls_) {
        control->setVisible(control->design().visible && control->kind() != ControlKind::CommonDlg);
    }
}

// Qt hides a widget it reparents, and coordinates are relative to the new parent, so the geometry
// is applied only after the move.
void Window::attach(Control* control, Control* parent) {
    control->parent_ = parent;
    if (QWidget* widget = control->widget()) {
        widget->setParent(parent ? parent->clientHost() : windowWidget_);
        widget->hide();
        control->applyGeometry();
    }
}

// The window's own name is checked first; with duplicate names the first control in design order
// wins.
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

// Only a control of this window, not the window itself, can be cloned. An empty name becomes the
// source's name plus a counter that is never reset, e.g. a third clone of "Label1" gets
// "Label1#3".
Control* Window::cloneControl(Control* source, const QString& name) {
    if (!source || source == this || source->window() != this) {
        return nullptr;
    }
    ControlDesign design = source->design();
    design.name = name.isEmpty() ? source->name() + QStringLiteral("#%1").arg(++cloneCount_) : name;
    design.visible = false;
    controls_.push_back(makeControl(this, design));
    Control* clone = controls_.back().get();
    attach(clone, source->parent_);
    clone->visibleSetting_ = false;
    stacking_.insertBelow(clone->parent_, clone, source);
    redirectEvents(clone, source);
    return clone;
}

// Always the stack of the control's current parent.
void Window::placeInStack(Control* control, int place) {
    stacking_.insert(control->parent_, control, place);
}

void Window::removeFromStack(Control* control) {
    stacking_.remove(control->parent_, control);
}

// windowWidget_ is null once the window is destroyed; then every size and place reads 0 and every
// write is dropped.
int Window::left() const {
    return windowWidget_ ? geometry_->left() : 0;
}
int Window::top() const {
    return windowWidget_ ? geometry_->top() : 0;
}
int Window::width() const {
    return windowWidget_ ? geometry_->width() : 0;
}
int Window::height() const {
    return windowWidget_ ? geometry_->height() : 0;
}
int Window::clientWidth() const {
    return windowWidget_ ? geometry_->clientWidth() : 0;
}
int Window::clientHeight() const {
    return windowWidget_ ? geometry_->clientHeight() : 0;
}

void Window::setLeft(int value) {
    if (windowWidget_) {
        geometry_->setLeft(clampPosition(value));
    }
}
void Window::setTop(int value) {
    if (windowWidget_) {
        geometry_->setTop(clampPosition(value));
    }
}
void Window::setWidth(int value) {
    if (windowWidget_) {
        geometry_->setWidth(clampSize(value));
    }
}
void Window::setHeight(int value) {
    if (windowWidget_) {
        geometry_->setHeight(clampSize(value));
    }
}

void Window::raiseSizeChanged() {
    if (windowWidget_) {
        geometry_->raiseSizeChanged();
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
    // A window already shown is left alone, so firstActivated and activated are not raised twice.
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
    // Only a real change raises anything: showing raises firstActivated then activated the first
    // time, activated alone after. The later ActivationChange Qt sends for the same show is
    // dropped because active_ is already true. Nothing is raised while the window is going.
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
        // Queued, so the restore is asked for after Qt has finished with the current state change.
        QMetaObject::invokeMethod(
            windowWidget_,
            [widget = windowWidget_, maximisedStates] {
                widget->setWindowState(widget->windowState() & ~maximisedStates);
            },
            Qt::QueuedConnection);
    }
    // Every state change, minimise and restore included, may change the client size; sizeChanged
    // is raised only if it did.
    geometry_->clientSizeMayHaveChanged();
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
    // A close arriving after the close was accepted is let through without asking canClose again.
    if (destroying_) {
        accept = true;
        return;
    }
    accept = raiseEvent(EventKind::canClose).answer;
    if (accept) {
        destroying_ = true;
        // Retired first, so the hide and resizes that follow raise no size or position events.
        geometry_->retire();
        // Queued on the window's widget: a window deleted meanwhile takes the request along.
        QMetaObject::invokeMethod(
            windowWidget_, [this] { destroyWindow(); }, Qt::QueuedConnection);
    }
}

void Window::destroyWindow() {
    // destroyed_ makes a second call do nothing.
    if (destroyed_) {
        return;
    }
    destroying_ = true;
    geometry_->retire();
    windowWidget_->hide();
    // The window has left the screen; its handler may still show a box of its own.
    raiseEvent(EventKind::willBeDestroyed);
    destroyed_ = true;
    controls_.clear();
    stacking_.clear();
    // deleteLater, since this may run while Qt is still delivering an event to the widget. The
    // pointer is nulled so that the getters and setters see the window as gone before the callback
    // runs.
    windowWidget_->deleteLater();
    windowWidget_ = nullptr;
    if (onDestroyed_) {
        onDestroyed_();
    }
}

std::vector<Control*> Window::focusCycle() const {
    std::vector<FocusStop> stops;
    for (const auto& control : controls_) {
        const QWidget* widget = control->widget();
        // One stop per control in controls_ order, so the indices focusCycleOrder returns point
        // back into controls_.
        stops.push_back({control->design().tabStop, widget && !widget->isHidden(),
                         widget && widget->isEnabled(), control->design().tabOrder});
    }
    std::vector<Control*> cycle;
    for (int index : focusCycleOrder(stops)) {
        cycle.push_back(controls_[index].get());
    }
    return cycle;
}

bool Window::moveFocus(bool forward) {
    const std::vector<Control*> cycle = focusCycle();
    if (cycle.empty()) {
        return false;
    }
    const QWidget* focus = QApplication::focusWidget();
    int current = -1;
    // The focus may sit on a child of a control's widget, so each control is matched against the
    // focus widget and all its ancestors; the first match in cycle order wins. current stays -1
    // when no control of the cycle holds the focus.
    for (int i = 0; i < static_cast<int>(cycle.size()) && current < 0; ++i) {
        for (const QWidget* w = focus; w; w = w->parentWidget()) {
            if (w == cycle[i]->widget()) {
                current = i;
                break;
            }
        }
    }
    const int next = nextInCycle(static_cast<int>(cycle.size()), current, forward);
    cycle[next]->widget()->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

}  // namespace toolkit
