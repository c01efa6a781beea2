// The browser pane's view. The focus is handed on from the pane to the window's next control
// when the user's Tab or Shift+Tab leaves the page's last (or first) element, and also of the
// browser's own accord: after a click that takes the pane to another site, the page's new
// process draws into a new widget and the one that had the focus is hidden (Qt hands its
// focus on as for a Tab) or deleted (the focus is then nowhere). Only the first moves
// the focus along the window's cycle (into an edit box, with its text selected, as Tab does);
// otherwise the focus stays in the pane, and the next key the user types goes to the page,
// never over the text of a box.
#pragma once

#include <QElapsedTimer>
#include <QWebEngineView>

namespace toolkit {

class PaneView : public QWebEngineView {
  public:
    PaneView();
    ~PaneView() override;

    // The browser's hand-over is taken for the user's Tab when it comes within this time of
    // the press, with no other input in the pane between.
    static constexpr int tabAnswerMs = 1000;

  protected:
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool inPane(QObject* object) const;
    // Whether the latest input in the pane is a fresh Tab (next) or Shift+Tab press, which the
    // page has not yet passed on; it is used up by the answer.
    bool takeTab(bool next);
    // Gives the focus back to the pane once the browser has replaced the widget that had it,
    // unless it has found another place meanwhile.
    void keepFocusLater();

    enum class Input { Other, Tab, Backtab };
    Input lastInput_ = Input::Other;
    QElapsedTimer lastKey_;
    QMetaObject::Connection focusWatch_;
};

}  // namespace toolkit
