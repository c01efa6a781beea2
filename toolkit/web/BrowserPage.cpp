#include "toolkit/web/BrowserPage.h"

#include <QAuthenticator>
#include <QTimer>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWidget>

#include "toolkit/DesktopOpen.h"
#include "toolkit/web/UserGestures.h"

namespace toolkit {

namespace {

// The schemes the browser itself serves or refuses; an address of any other scheme is one
// that the browser would hand to the desktop.
bool browserServes(const QUrl& address) {
    static const QStringList schemes = {
        QStringLiteral("http"),       QStringLiteral("https"),        QStringLiteral("about"),
        QStringLiteral("data"),       QStringLiteral("blob"),         QStringLiteral("file"),
        QStringLiteral("filesystem"), QStringLiteral("javascript"),   QStringLiteral("ws"),
        QStringLiteral("wss"),        QStringLiteral("qrc"),          QStringLiteral("view-source"),
        QStringLiteral("chrome"),     QStringLiteral("chrome-error"), QStringLiteral("devtools")};
    return schemes.contains(address.scheme().toLower());
}

bool isWebAddress(const QUrl& address) {
    const QString scheme = address.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

}  // namespace

BrowserPage::BrowserPage(QWebEngineProfile* profile, QWidget* pane)
    : QWebEnginePage(profile, pane),
      gestures_(new UserGestures(pane)),
      dialogs_(pane),
      externalOpen_(pane) {
    connect(this, &QWebEnginePage::loadStarted, this, [this] { dialogs_.newPage(); });
    connect(this, &QWebEnginePage::newWindowRequested, this,
            [this](QWebEngineNewWindowRequest& request) { openNewWindow(request); });
    connect(this, &QWebEnginePage::authenticationRequired, this,
            [this](const QUrl& site, QAuthenticator* authenticator) {
                askForLogIn(site, authenticator);
            });
    connect(this, &QWebEnginePage::proxyAuthenticationRequired, this,
            [this](const QUrl&, QAuthenticator* authenticator, const QString& proxyHost) {
                askForLogIn(QUrl(QStringLiteral("http://") + proxyHost), authenticator);
            });
    // A forum page has no business with the camera, the microphone, the screen, the user's
    // position or the desktop's notifications: refused at once, never left waiting.
    connect(this, &QWebEnginePage::featurePermissionRequested, this,
            [this](const QUrl& origin, Feature feature) {
                setFeaturePermission(origin, feature, PermissionDeniedByUser);
            });
    connect(this, &QWebEnginePage::fullScreenRequested, this,
            [](QWebEngineFullScreenRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::registerProtocolHandlerRequested, this,
            [](QWebEngineRegisterProtocolHandlerRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::fileSystemAccessRequested, this,
            [](QWebEngineFileSystemAccessRequest request) { request.reject(); });
}

void BrowserPage::javaScriptAlert(const QUrl& origin, const QString& message) {
    if (!silent) {
        dialogs_.show(PageDialogs::Kind::Alert, origin, message);
    }
}

bool BrowserPage::javaScriptConfirm(const QUrl& origin, const QString& message) {
    return !silent && dialogs_.show(PageDialogs::Kind::Confirm, origin, message);
}

bool BrowserPage::javaScriptPrompt(const QUrl& origin, const QString& message,
                                   const QString& defaultValue, QString* result) {
    if (silent) {
        return false;
    }
    QString text = defaultValue;
    if (!dialogs_.show(PageDialogs::Kind::Prompt, origin, message, &text)) {
        return false;
    }
    if (result) {
        *result = text;
    }
    return true;
}

bool BrowserPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
    if (browserServes(url)) {
        return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    }
    // The browser asks here before it hands an address it cannot show to the desktop; it
    // then hands it over itself, with the program's environment. It never does: the user is
    // asked, and the program's own opener does the rest.
    askIfUserWanted(url);
    return false;
}

QStringList BrowserPage::chooseFiles(FileSelectionMode mode, const QStringList&,
                                     const QStringList& acceptedMimeTypes) {
    switch (mode) {
        case FileSelectOpen:
            return dialogs_.chooseFiles(false, acceptedMimeTypes);
        case FileSelectOpenMultiple:
            return dialogs_.chooseFiles(true, acceptedMimeTypes);
        case FileSelectUploadFolder:
        case FileSelectSave:
            break;
    }
    return {};
}

void BrowserPage::openNewWindow(QWebEngineNewWindowRequest& request) {
    const QUrl address = request.requestedUrl();
    if (address.isEmpty()) {
        return;
    }
    if (isWebAddress(address) && address.host().compare(home_.host(), Qt::CaseInsensitive) == 0) {
        // The forum's own page: in the pane, which is the page's one window. Once the browser
        // is done with the request.
        QTimer::singleShot(0, this, [this, address] { load(address); });
        return;
    }
    askIfUserWanted(address);
}

void BrowserPage::askIfUserWanted(const QUrl& address) {
    // Inline data, a script or a browser page in a new window: nothing the desktop could be
    // given, so nothing to ask, and the user's click stays unspent.
    if (neverHandedOut(QString::fromLatin1(address.toEncoded()))) {
        return;
    }
    if (!gestures_->take()) {
        return;
    }
    // Out of the browser's call: the question waits for the user, the browser does not.
    QTimer::singleShot(0, this, [this, address] { externalOpen_.ask(address); });
}

void BrowserPage::askForLogIn(const QUrl& site, QAuthenticator* authenticator) {
    QString user;
    QString password;
    if (dialogs_.logIn(site, authenticator->realm(), user, password)) {
        authenticator->setUser(user);
        authenticator->setPassword(password);
    } else {
        // An empty authenticator cancels: the browser shows the page that came with the
        // server's refusal. Anything else, even empty names, would be sent and refused again.
        *authenticator = QAuthenticator();
    }
}

}  // namespace toolkit
