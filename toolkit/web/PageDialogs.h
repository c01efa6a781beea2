// The dialogs a page opens (alert, confirm, prompt) and a site's log-in box, in Chinese. None
// of them holds the window: it stays usable, and closing it dismisses the dialog and goes on
// with the close. A page that opens dialog after dialog is offered a way to stop it.
#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

class QDialog;

namespace toolkit {

class PageDialogs {
  public:
    enum class Kind { Alert, Confirm, Prompt };

    // The dialogs stand over `pane`'s window.
    explicit PageDialogs(QWidget* pane) : pane_(pane) {}

    // Shows a page's dialog and waits for the answer: true for 确定. A prompt's `text` comes in
    // as the proposed answer and goes out as the typed one. Once the user has stopped this
    // page's dialogs, or the window is closing, they are answered at once: alert dismissed,
    // confirm and prompt cancelled.
    bool show(Kind kind, const QUrl& origin, const QString& message, QString* text = nullptr);
    // Asks for the user name and password that `site` asks for in `realm`; false when the user
    // cancelled (or the window is closing).
    bool logIn(const QUrl& site, const QString& realm, QString& user, QString& password);
    // A new page: its dialogs are counted afresh and allowed again.
    void newPage();

    bool stopped() const { return stopped_ || closing_; }

    // Dialogs that open within this time of the previous one's end count as one run; the third
    // of a run offers to stop the page's dialogs.
    static constexpr int runGapMs = 2000;
    static constexpr int dialogsBeforeStopOffer = 3;

  private:
    // Runs `dialog` in a loop of its own; a request to close the window meanwhile rejects it,
    // and the close is made again once the page has its answer. Returns the dialog's result.
    int run(QDialog& dialog);
    bool offersStop();

    QPointer<QWidget> pane_;
    QElapsedTimer lastEnd_;
    int run_ = 0;
    bool stopped_ = false;
    bool closing_ = false;
};

}  // namespace toolkit
