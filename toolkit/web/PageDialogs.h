// The dialogs a page opens (alert, confirm, prompt), a site's log-in box, in Chinese, and the
// file dialog of a page's upload field. None of the first holds the window: it stays usable,
// and closing it dismisses the dialog and goes on with the close. A page that opens dialog
// after dialog is offered a way to stop it. The file dialog, which only the user's own click
// opens, is the program's and holds the window as the program's own do; a close of the window
// by the program (the session ends) dismisses it too.
#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>
#include <functional>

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
    // Asks for the files a page's upload field takes (several when `severalFiles`), in the
    // program's own file dialog, modal over the window and starting in the user's home; the
    // field's accepted types come first among the dialog's types. Empty when the user
    // cancelled (or the window is closing).
    QStringList chooseFiles(bool severalFiles, const QStringList& acceptedTypes);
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
    // Runs `ask`, which waits for a dialog's answer; a request to close the window meanwhile
    // runs `dismiss` instead of closing, and the close is made again once the page has its
    // answer.
    void holdingClose(const std::function<void()>& ask, const std::function<void()>& dismiss);
    bool offersStop();

    QPointer<QWidget> pane_;
    QElapsedTimer lastEnd_;
    int run_ = 0;
    bool stopped_ = false;
    bool closing_ = false;
};

}  // namespace toolkit
