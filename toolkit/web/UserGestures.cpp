#include "toolkit/web/UserGestures.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace toolkit {

UserGestures::UserGestures(QWidget* pane) : QObject(pane), pane_(pane) {
    // The page draws into a widget the browser creates inside the pane, and may replace it:
    // the input is watched on its way to any widget.
    qApp->installEventFilter(this);
}

UserGestures::~UserGestures() {
    // The pane may go while the application itself is being taken down.
    if (QCoreApplication* application = QCoreApplication::instance()) {
        application->removeEventFilter(this);
    }
}

bool UserGestures::take(int freshForMs) {
    if (taken_ || !lastPress_.isValid() || lastPress_.elapsed() > freshForMs) {
        return false;
    }
    taken_ = true;
    return true;
}

bool UserGestures::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
            break;
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(event)->isAutoRepeat()) {
                return false;
            }
            break;
        case QEvent::MouseButtonRelease:
            // The page acts on the click, which ends with the release: the same gesture,
            // still fresh.
            if (!taken_ && inPane(watched)) {
                lastPress_.start();
            }
            return false;
        default:
            return false;
    }
    if (inPane(watched)) {
        lastPress_.start();
        taken_ = false;
    }
    return false;
}

// The filter sees every object of the application, Qt's private ones among them, whose types
// the undefined-behaviour sanitizer cannot see across the library boundary: it would take the
// call below for one on a wrong type.
__attribute__((no_sanitize("vptr"))) bool UserGestures::inPane(QObject* object) const {
    if (!pane_ || !object->isWidgetType()) {
        return false;
    }
    for (const QWidget* w = static_cast<QWidget*>(object); w; w = w->parentWidget()) {
        if (w == pane_) {
            return true;
        }
    }
    return false;
}

}  // namespace toolkit
