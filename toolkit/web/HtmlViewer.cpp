#include "toolkit/web/HtmlViewer.h"

#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <algorithm>
#include <array>

#include "toolkit/ControlMakers.h"
#include "toolkit/web/BrowserPage.h"
#include "toolkit/web/CrashedPage.h"
#include "toolkit/web/EngineProcessOutput.h"
#include "toolkit/web/NetworkGate.h"
#include "toolkit/web/PaneView.h"

namespace toolkit {

namespace {

// The text size steps as sixths of the browser's normal font sizes: 2/3, 5/6, 1, 7/6, 4/3,
// the proportions of the classic five-step text size menu. Only text whose size the page
// leaves to the browser follows them.
constexpr std::array<int, 5> textSizeSixths = {4, 5, 6, 7, 8};

}  // namespace

namespace {

QString& storageFolder() {
    static QString folder;
    return folder;
}

// Even off the record the browser makes folders for its storage and cache, by default in the
// user's data folder.
void keepStorageIn(QWebEngineProfile& profile, const QString& folder) {
    if (folder.isEmpty()) {
        return;
    }
    profile.setPersistentStoragePath(folder + QStringLiteral("/storage"));
    profile.setCachePath(folder + QStringLiteral("/cache"));
    profile.setDownloadPath(folder + QStringLiteral("/downloads"));
}

bool isWebAddress(const QUrl& address) {
    const QString scheme = address.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// The browser hands the window only the release of an Esc, used by the page or not. In a world
// of its own, which the page's scripts cannot reach, each document keeps its last Esc press so
// that the window can ask whether the page used it.
void watchEscape(QWebEnginePage& page) {
    QWebEngineScript script;
    script.setName(QStringLiteral("escapeWatch"));
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setSourceCode(
        QStringLiteral("var lastEscapeDown = null;"
                       "addEventListener('keydown', function (e) {"
                       "  if (e.key === 'Escape') { lastEscapeDown = e; }"
                       "}, true);"));
    page.scripts().insert(script);
}

const QString escapeLeftQuery = QStringLiteral(
    "(function () {"
    "  var e = lastEscapeDown; lastEscapeDown = null;"
    "  return e !== null && !e.defaultPrevented;"
    "})()");

QWebEngineView* makeView(const ControlDesign& design, BrowserPage*& page) {
    auto* view = new PaneView;
    view->setFocusPolicy(design.tabStop ? Qt::StrongFocus : Qt::ClickFocus);
    // A profile without a storage name is off the record: no cache, cookies or history are
    // written to the user's home. It belongs to the page, so it goes after the page is gone
    // (a profile must outlive its pages).
    // The first profile starts the engine and its zygotes, whose output leads nowhere.
    auto* profile = [] {
        const EngineProcessOutputMuted muted;
        return new QWebEngineProfile;
    }();
    keepStorageIn(*profile, storageFolder());
    page = new BrowserPage(profile, view);
    profile->setParent(page);
    // The pane shows a forum's pages: no plug-ins, and no PDF viewer loaded into it.
    page->settings()->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    page->settings()->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    // Nothing shows a page's icon: no request for it either.
    page->settings()->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
    watchEscape(*page);
    view->setPage(page);
    return view;
}

// The browser asks for "http://host/" when given "http://host": an empty path is the root.
bool sameAddress(QUrl a, QUrl b) {
    for (QUrl* url : {&a, &b}) {
        if (url->path().isEmpty()) {
            url->setPath(QStringLiteral("/"));
        }
    }
    return a == b;
}

}  // namespace

HtmlViewer::HtmlViewer(Window* window, const ControlDesign& design,
                       const UnreachablePage& unreachablePage)
    : Control(window, design, nullptr) {
    adoptWidget(makeView(design, page_));
    loadWatch_ << QObject::connect(page_, &QWebEnginePage::loadingChanged,
                                   [this](const QWebEngineLoadingInfo& info) { watchLoad(info); })
               << QObject::connect(page_, &QWebEnginePage::renderProcessTerminated,
                                   [this](QWebEnginePage::RenderProcessTerminationStatus status) {
                                       if (status != QWebEnginePage::NormalTerminationStatus) {
                                           showCrashedPage();
                                       }
                                   });
    // The order is the component's: modes first, then the text size, then the one navigation.
    setOffline(design.offline);
    setSilent(design.silent);
    setTextSize(design.fontSize);
    if (!design.url.isEmpty()) {
        homeAddress_ = design.url;
        page_->setHomeAddress(QUrl(design.url));
        if (unreachablePage) {
            unreachablePage_ = unreachablePage(design.url);
        }
        navigate(design.url);
    }
}

HtmlViewer::~HtmlViewer() {
    // The page outlives this object by a moment (the view goes with the control).
    for (const auto& connection : loadWatch_) {
        QObject::disconnect(connection);
    }
}

bool HtmlViewer::holds(const QWidget* candidate) const {
    // The view hands its focus to a render widget of its own; that widget lies inside the
    // view, so walking up from the focus widget finds the pane.
    for (const QWidget* w = candidate; w; w = w->parentWidget()) {
        if (w == widget()) {
            return true;
        }
    }
    const QWidget* proxy = widget() ? widget()->focusProxy() : nullptr;
    return proxy && candidate == proxy;
}

bool HtmlViewer::askEscapeLeft(const QWidget* focus, const std::function<void()>& ifLeft) {
    if (!holds(focus)) {
        return false;
    }
    page_->runJavaScript(escapeLeftQuery, QWebEngineScript::ApplicationWorld,
                         [ifLeft](const QVariant& left) {
                             if (left.toBool()) {
                                 ifLeft();
                             }
                         });
    return true;
}

QWebEngineView* HtmlViewer::view() const {
    return static_cast<QWebEngineView*>(widget());
}

bool HtmlViewer::isOffline() const {
    return page_->gate && page_->gate->isClosed();
}

bool HtmlViewer::isSilent() const {
    return page_->silent;
}

void HtmlViewer::setOffline(bool offline) {
    if (!page_->gate) {
        if (!offline) {
            return;  // online is the browser's own behaviour: no gate is needed
        }
        page_->gate = new NetworkGate(page_);
        page_->setUrlRequestInterceptor(page_->gate);
    }
    page_->gate->setClosed(offline);
}

void HtmlViewer::setSilent(bool silent) {
    page_->silent = silent;
}

void HtmlViewer::setTextSize(int step) {
    textSizeStep_ = std::clamp(step, smallestTextSize, largestTextSize);
    const int sixths = textSizeSixths[static_cast<std::size_t>(textSizeStep_)];
    QWebEngineSettings* settings = page_->settings();
    for (const auto kind :
         {QWebEngineSettings::DefaultFontSize, QWebEngineSettings::DefaultFixedFontSize}) {
        settings->resetFontSize(kind);
        settings->setFontSize(kind, (settings->fontSize(kind) * sixths + 3) / 6);
    }
}

void HtmlViewer::watchLoad(const QWebEngineLoadingInfo& info) {
    // Only the pane's own address gets our page, and only when the site could not be reached:
    // an error page that its server sent is the forum's own word.
    if (info.status() != QWebEngineLoadingInfo::LoadFailedStatus || unreachablePage_.isEmpty() ||
        info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain ||
        !sameAddress(info.url(), QUrl(homeAddress_))) {
        return;
    }
    // Once the browser is done with its own error page, and unless another load began
    // meanwhile (the user moved on). The page may outlive this object by a moment.
    QTimer::singleShot(0, page_, [page = page_, failed = info.url(), html = unreachablePage_] {
        if (!page->isLoading() && sameAddress(page->requestedUrl(), failed)) {
            page->setHtml(html);
        }
    });
}

void HtmlViewer::showCrashedPage() {
    // The page that was shown comes back with 重新加载; a page of our own (the note that the
    // forum is out of reach) has no address to come back to, the home page stands for it.
    const QUrl shown = page_->url();
    const QString html = crashedPage(isWebAddress(shown) ? shown : QUrl(homeAddress_));
    // After the browser has finished with the dead process. The page may outlive this object
    // by a moment.
    QTimer::singleShot(0, page_, [page = page_, html] { page->setHtml(html); });
}

void HtmlViewer::navigate(const QString& address) {
    navigations_ << address;
    // A plain GET: no flags, no target frame, no form data, no extra headers.
    page_->load(QUrl(address));
}

void setBrowserStorageFolder(const QString& folder) {
    storageFolder() = folder;
}

void registerHtmlViewer(UnreachablePage unreachablePage) {
    registerControlMaker(ControlKind::HtmlViewer, [unreachablePage = std::move(unreachablePage)](
                                                      Window* window, const ControlDesign& design) {
        return std::make_unique<HtmlViewer>(window, design, unreachablePage);
    });
}

}  // namespace toolkit
