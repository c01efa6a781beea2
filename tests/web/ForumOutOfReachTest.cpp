// When the forum is out of reach the pane shows a small page of the program's own, in Chinese,
// with the forum's name, its address and a 重试 link; a home page that loads is shown as it is.
#include <QSignalSpy>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "WebFixture.h"
#include "toolkit/web/HtmlViewer.h"
#include "ui/design/ControlNames.h"
#include "ui/design/WebAddresses.h"

namespace {

constexpr int loadTimeout = 20000;

// What the pane shows, read from the page itself.
struct Shown {
    QString title;
    QString text;
    QString retryAddress;  // the 重试 link's address, empty when there is none
};

Shown shownIn(toolkit::HtmlViewer& pane) {
    QVariant answer;
    pane.view()->page()->runJavaScript(
        QStringLiteral("[document.title, document.body ? document.body.innerText : '',"
                       " (document.getElementById('retry') || {getAttribute: () => ''})"
                       ".getAttribute('href')]"),
        [&](const QVariant& value) { answer = value; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return answer.isValid(); }, loadTimeout));
    const QVariantList parts = answer.toList();
    if (parts.size() != 3) {
        return {};
    }
    return {parts[0].toString(), parts[1].toString(), parts[2].toString()};
}

bool waitForTitle(toolkit::HtmlViewer& pane, const QString& title) {
    return QTest::qWaitFor(
        [&] { return !pane.view()->page()->isLoading() && pane.view()->title() == title; },
        loadTimeout);
}

// Presses the 重试 link with the mouse, as a user would.
void pressRetry(toolkit::HtmlViewer& pane) {
    QVariant centre;
    pane.view()->page()->runJavaScript(
        QStringLiteral("(r => [r.left + r.width / 2, r.top + r.height / 2])"
                       "(document.getElementById('retry').getBoundingClientRect())"),
        [&](const QVariant& value) { centre = value; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return centre.isValid(); }, loadTimeout));
    const QVariantList xy = centre.toList();
    ASSERT_EQ(xy.size(), 2);
    const QPoint at(int(xy[0].toDouble()), int(xy[1].toDouble()));
    QWidget* target = pane.view()->focusProxy() ? pane.view()->focusProxy() : pane.view();
    QTest::mouseClick(target, Qt::LeftButton, {}, at);
}

// The main window's own pane, whose home page, on the reserved name bbs.tarnwick.example (or
// the host the build names), is never reachable.
class ForumOutOfReachTest : public WebTest {
  protected:
    void SetUp() override {
        WebTest::SetUp();
        pane = control<toolkit::HtmlViewer>(ui::names::browserPane);
        ASSERT_NE(pane, nullptr);
    }
    toolkit::HtmlViewer* pane = nullptr;
};

TEST_F(ForumOutOfReachTest, TheProgramsOwnPageNamesTheForumAndItsAddress) {
    ASSERT_TRUE(waitForTitle(*pane, ui::forumName));
    const Shown shown = shownIn(*pane);
    EXPECT_TRUE(shown.text.contains(ui::forumName)) << shown.text.toStdString();
    EXPECT_TRUE(shown.text.contains(ui::homePageUrl)) << shown.text.toStdString();
    EXPECT_TRUE(shown.text.contains(QStringLiteral("重试"))) << shown.text.toStdString();
    EXPECT_EQ(shown.retryAddress, ui::homePageUrl);
    // The first load was the home page, and it failed; nothing went to the desktop.
    EXPECT_EQ(pane->navigations(), QStringList{ui::homePageUrl});
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(ForumOutOfReachTest, RetryLoadsTheHomePageAgain) {
    ASSERT_TRUE(waitForTitle(*pane, ui::forumName));
    QStringList hostsLoaded;
    QObject::connect(pane->view()->page(), &QWebEnginePage::loadingChanged, pane->view(),
                     [&](const QWebEngineLoadingInfo& info) {
                         if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
                             hostsLoaded << info.url().host();
                         }
                     });
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        hostsLoaded.clear();
        // The press loads the home page, which fails again here: the program's page comes
        // back (a second load, of no host), with its link, ready for the next press.
        pressRetry(*pane);
        ASSERT_TRUE(QTest::qWaitFor([&] { return hostsLoaded.size() >= 2; }, loadTimeout));
        ASSERT_TRUE(waitForTitle(*pane, ui::forumName));
        EXPECT_EQ(hostsLoaded, (QStringList{ui::forumHost, QString()}));
        EXPECT_EQ(shownIn(*pane).retryAddress, ui::homePageUrl);
    }
    // A link in a page is the user's navigation, not the program's.
    EXPECT_EQ(pane->navigations().size(), 1);
}

// A window of one pane whose home page is a server on this machine, so that the forum can be
// there or not.
class LocalForumTest : public ::testing::Test {
  protected:
    void build(const QString& homePage) {
        toolkit::registerHtmlViewer(ui::forumUnreachablePage);
        toolkit::WindowDesign design;
        design.name = QStringLiteral("forumWindow");
        design.title = QStringLiteral("forum");
        design.outerWidth = 420;
        design.outerHeight = 260;
        toolkit::ControlDesign browser;
        browser.name = QStringLiteral("pane");
        browser.kind = toolkit::ControlKind::HtmlViewer;
        browser.width = 392;
        browser.height = 224;
        browser.url = homePage;
        design.controls = {browser};
        window = std::make_unique<toolkit::Window>(design);
        window->buildControls();
        window->setVisible(true);
        pane = window->find<toolkit::HtmlViewer>(QStringLiteral("pane"));
        ASSERT_NE(pane, nullptr);
    }

    std::unique_ptr<toolkit::Window> window;
    toolkit::HtmlViewer* pane = nullptr;
};

struct HomePageCase {
    const char* what;
    QByteArray status;  // empty: nobody answers at the address
    QByteArray body;
    const char* title;  // what the pane shows; empty: the program's own page
};

TEST_F(LocalForumTest, OnlyAHomePageThatCannotBeReachedIsReplaced) {
    const HomePageCase cases[] = {
        {"the forum answers", "200 OK", "<title>forum</title><p>welcome", "forum"},
        {"the forum's server sends an error page of its own", "503 Service Unavailable",
         "<title>maintenance</title><p>back soon", "maintenance"},
        {"nobody answers at the address", "", "", ""},
    };
    for (const HomePageCase& c : cases) {
        SCOPED_TRACE(c.what);
        LocalServer server(c.status, c.body);
        if (c.status.isEmpty()) {
            server.close();
        }
        build(server.url(QStringLiteral("/")));
        const QString title = *c.title ? QString::fromUtf8(c.title) : ui::forumName;
        EXPECT_TRUE(waitForTitle(*pane, title)) << pane->view()->title().toStdString();
        // And nothing replaces it afterwards: a replacement would start within moments.
        const QSignalSpy started(pane->view()->page(), &QWebEnginePage::loadStarted);
        EXPECT_FALSE(QTest::qWaitFor([&] { return !started.isEmpty(); }, 500));
        const Shown shown = shownIn(*pane);
        EXPECT_EQ(shown.title, title);
        EXPECT_EQ(shown.retryAddress.isEmpty(), *c.title != 0);
        window.reset();
    }
}

TEST_F(LocalForumTest, RetryShowsTheForumOnceItIsBack) {
    LocalServer server("200 OK", "<title>forum</title><p>welcome");
    server.close();
    build(server.url(QStringLiteral("/")));
    ASSERT_TRUE(waitForTitle(*pane, ui::forumName));

    EXPECT_EQ(shownIn(*pane).retryAddress, server.url(QStringLiteral("/")));

    ASSERT_TRUE(server.listen(server.port()));
    pressRetry(*pane);
    EXPECT_TRUE(waitForTitle(*pane, QStringLiteral("forum")));
    EXPECT_GE(server.served(), 1);
}

}  // namespace
