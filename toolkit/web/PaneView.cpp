#include "toolkit/web/PaneView.h"

#include <QApplication>
#include <QKeyEvent>

namespace toolkit {

PaneView::PaneView() {
    // The page draws into a widget the browser creates inside the view, and may replace it:
    // the input is watched on its way to any widget.
    qApp->installEventFilter(this);
    // A page's new process draws into a new widget; the one that had the focus is deleted at
    // times without being hidden first, and the focus is then nowhere. (A window that loses
    // the focus to another program is no longer active: its focus is not taken back.)
    focusWatch_ =
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
            if (now == nullptr && old != nullptr && isAncestorOf(old) &&
                window()->isActiveWindow()) {
                keepFocusLater();
            }
        });
}

PaneView::~PaneView() {
    // Not while the widgets inside go: this is no pane any more.
    disconnect(focusWatch_);
    // The view may go while the application itself is being taken down.
    if (QCoreApplication* application = QCoreApplication::instance()) {
        application->removeEventFilter(this);
    }
}

bool PaneView::focusNextPrevChild(bool next) {
    if (takeTab(next)) {
        return QWebEngineView::focusNextPrevChild(next);
    }
    // The browser's own doing: the focus stays in the pane.
    keepFocusLater();
    return true;
}

void PaneView::keepFocusLater() {
    // Once the browser has put the new widget in place.
    QMetaObject::invokeMethod(
        this,
        [this] {
            const QWidget* focus = QApplication::focusWidget();
            const bool lost = focus == nullptr && window()->isActiveWindow();
            if (lost || (focus != nullptr && isAncestorOf(focus) && !focus->isVisible())) {
                setFocus(Qt::OtherFocusReason);
            }
        },
        Qt::QueuedConnection);
}

bool PaneView::takeTab(bool next) {
    const Input wanted = next ? Input::Tab : Input::Backtab;
    const bool fresh =
        lastInput_ == wanted && lastKey_.isValid() && lastKey_.elapsed() <= tabAnswerMs;
    lastInput_ = Input::Other;
    return fresh;
}

bool PaneView::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress: {
            if (!inPane(watched)) {
                return false;
            }
            const auto* key = static_cast<QKeyEvent*>(event);
            const Qt::KeyboardModifiers modifiers = key->modifiers();
            if (key->key() == Qt::Key_Tab && modifiers == Qt::NoModifier) {
                lastInput_ = Input::Tab;
            } else if ((key->key() == Qt::Key_Backtab || key->key() == Qt::Key_Tab) &&
                       modifiers == Qt::ShiftModifier) {
                lastInput_ = Input::Backtab;
            } else {
                lastInput_ = Input::Other;
            }
            lastKey_.start();
            return false;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
        case QEvent::InputMethod:
            if (inPane(watched)) {
                lastInput_ = Input::Other;
            }
            return false;
        default:
            return false;
    }
}

// The filter sees every object of the application, Qt's private ones among them, whose types
// the undefined-behaviour sanitizer cannot see across the library boundary: it would take the
// call below for one on a wrong type.
__attribute__((no_sanitize("vptr"))) bool PaneView::inPane(QObject* object) const {
    if (!object->isWidgetType()) {
        return false;
    }
    for (const QWidget* w = static_cast<QWidget*>(object); w; w = w->parentWidget()) {
        if (w == this) {
            return true;
        }
    }
    return false;
}

}  // namespace toolkit
