// Watching for a box or dialog that the code under test opens and then waits on: a timer keeps
// firing inside the box's own event loop, so the test can see the box and answer it there.
#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace testsupport {

// The visible modal widget, if any.
QWidget* visibleModal();

// The visible top-level widget with this object name, if any, modal or not.
QWidget* visibleTopLevel(const QString& objectName);

// Every few milliseconds asks `find` for a widget; when it gives one, hands it to `act`. `act`
// says whether the widget was the one waited for: a watcher for one box stops at the first
// one it takes, a watcher for every box keeps watching and counts them.
class ModalWatcher {
  public:
    enum class Boxes { one, every };

    ModalWatcher(std::function<QWidget*()> find, std::function<bool(QWidget*)> act,
                 Boxes boxes = Boxes::one);
    ModalWatcher(const ModalWatcher&) = delete;
    ModalWatcher& operator=(const ModalWatcher&) = delete;

    // Every visible modal widget, closed as its close box would close it; count() tells how
    // many there were.
    static std::function<bool(QWidget*)> closeEach();

    // How many widgets `act` took so far.
    int count() const { return count_; }
    bool watching() const { return timer_.isActive(); }
    void stop() { timer_.stop(); }

  private:
    void look();

    std::function<QWidget*()> find_;
    std::function<bool(QWidget*)> act_;
    Boxes boxes_;
    int count_ = 0;
    QTimer timer_;
};

}  // namespace testsupport
