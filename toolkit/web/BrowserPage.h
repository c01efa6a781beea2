// The page of the browser pane: what a page may ask of the program and what it gets. Pages of
// the web stay in the pane; anything else a page wants opened needs the user's own click and
// answer; its dialogs never hold the window; permissions are refused.
#pragma once

#include <QWebEnginePage>

#include "toolkit/web/ExternalOpenBox.h"
#include "toolkit/web/PageDialogs.h"

class QAuthenticator;
class QWebEngineNewWindowRequest;

namespace toolkit {

class NetworkGate;
class UserGestures;

class BrowserPage : public QWebEnginePage {
  public:
    // `pane` is the view that shows the page.
    BrowserPage(QWebEngineProfile* profile, QWidget* pane);

    // The pane's own site: a new window for one of its pages opens in the pane, one for
    // another site goes to the default browser if the user agrees.
    void setHomeAddress(const QUrl& home) { home_ = home; }

    bool silent = false;
    NetworkGate* gate = nullptr;

    // What a page asks the desktop to open waits here for the user's answer.
    ExternalOpenBox& externalOpenBox() { return externalOpen_; }

  protected:
    // Silent mode swallows the page's dialogs: an alert is dropped, a confirm or prompt is
    // answered with cancel.
    void javaScriptAlert(const QUrl& origin, const QString& message) override;
    bool javaScriptConfirm(const QUrl& origin, const QString& message) override;
    bool javaScriptPrompt(const QUrl& origin, const QString& message, const QString& defaultValue,
                          QString* result) override;
    // The page's console is for its authors; by default Qt prints it to our stderr.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int,
                                  const QString&) override {}
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    // A page's upload field: the program's own file dialog, in the user's home. A folder to
    // upload whole or a file to save are not a forum page's business: refused as cancelled.
    QStringList chooseFiles(FileSelectionMode mode, const QStringList& oldFiles,
                            const QStringList& acceptedMimeTypes) override;

  private:
    void openNewWindow(QWebEngineNewWindowRequest& request);
    void askForLogIn(const QUrl& site, QAuthenticator* authenticator);
    // Asks whether `address` may leave the pane, if the user's own click or key press made
    // the page ask; otherwise the request is dropped.
    void askIfUserWanted(const QUrl& address);

    UserGestures* const gestures_;
    PageDialogs dialogs_;
    ExternalOpenBox externalOpen_;
    QUrl home_;
};

}  // namespace toolkit
