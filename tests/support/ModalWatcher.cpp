#include "tests/support/ModalWatcher.h"

#include <QApplication>

namespace testsupport {

QWidget* visibleModal() {
    QWidget* modal = QApplication::activeModalWidget();
    return modal != nullptr && modal->isVisible() ? modal : nullptr;
}

QWidget* visibleTopLevel(const QString& objectName) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == objectName && widget->isVisible()) {
            return widget;
        }
    }
    return nullptr;
}

ModalWatcher::ModalWatcher(std::function<QWidget*()> find, std::function<bool(QWidget*)> act,
                           Boxes boxes)
    : find_(std::move(find)), act_(std::move(act)), boxes_(boxes) {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] { look(); });
    timer_.start();
}

std::function<bool(QWidget*)> ModalWatcher::closeEach() {
    return [](QWidget* modal) { return modal->close(); };
}

void ModalWatcher::look() {
    QWidget* widget = find_();
    if (widget == nullptr) {
        return;
    }
    // Stopped while `act` runs: it may open the next box, whose loop must not see this timer
    // fire again for the one being answered.
    timer_.stop();
    const bool taken = act_(widget);
    count_ += taken ? 1 : 0;
    if (!taken || boxes_ == Boxes::every) {
        timer_.start();
    }
}

}  // namespace testsupport
