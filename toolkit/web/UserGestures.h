// The user's own clicks and key presses in the browser pane, each good for one request that a
// page makes of the desktop (opening a program, a window of another site).
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

class QWidget;

namespace toolkit {

class UserGestures : public QObject {
  public:
    // Watches the input that reaches `pane` or a widget inside it.
    explicit UserGestures(QWidget* pane);
    ~UserGestures() override;

    // Whether the user pressed a mouse button or a key in the pane within `freshForMs` and that
    // press has not served a request yet; a press serves one request only.
    bool take(int freshForMs = defaultFreshnessMs);

    // A page's request that comes later than this after the press (a timer set off by the
    // click, say) is no longer the user's doing.
    static constexpr int defaultFreshnessMs = 1000;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool inPane(QObject* object) const;

    QPointer<QWidget> pane_;
    QElapsedTimer lastPress_;
    bool taken_ = true;
};

}  // namespace toolkit
