// The browser pane: its stored settings, its one navigation, and how keys pass through it.
#include <QMessageBox>
#include <QSignalSpy>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "WebFixture.h"
#include "tests/support/ModalWatcher.h"
#include "toolkit/EditBox.h"
#include "toolkit/web/HtmlViewer.h"
#include "ui/design/ControlNames.h"
#include "ui/design/WebAddresses.h"

namespace {

constexpr int loadTimeout = 20000;

class BrowserPaneTest : public WebTest {
  protected:
    void SetUp() override {
        WebTest::SetUp();
        pane = control<toolkit::HtmlViewer>(ui::names::browserPane);
        ASSERT_NE(pane, nullptr);
        ASSERT_NE(pane->view(), nullptr);
        // Before the event loop runs, so that the home page's loads are all recorded.
        loadsFinished = std::make_unique<QSignalSpy>(page(), &QWebEnginePage::loadFinished);
    }

    QWebEnginePage* page() const { return pane->view()->page(); }

    // Waits for the next load that `finished` (a spy on the page's loadFinished) records and
    // gives whether it reached its page (an unreachable one finishes unsuccessfully).
    static bool nextLoadSucceeds(QSignalSpy& finished) {
        const qsizetype before = finished.count();
        const bool ended = QTest::qWaitFor([&] { return finished.count() > before; }, loadTimeout);
        EXPECT_TRUE(ended) << "no load finished";
        return ended && finished.last().at(0).toBool();
    }

    // There is no network here: the home page fails, and the pane shows the program's own
    // page for a forum out of reach (a second load).
    void waitForTheHomePageAttempt() {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return loadsFinished->count() >= 2 && title() == ui::forumName; }, loadTimeout));
    }

    // Replaces the page by `html` once the home page's attempt is over.
    void showHtml(const QString& html) {
        waitForTheHomePageAttempt();
        pane->view()->setHtml(html);
        ASSERT_TRUE(nextLoadSucceeds(*loadsFinished));
    }

    QString title() const { return page()->title(); }
    bool waitForTitle(const QString& wanted) {
        return QTest::qWaitFor([&] { return title() == wanted; }, loadTimeout);
    }

    bool waitForFocusedField(char field) {
        const bool seen =
            QTest::qWaitFor([&] { return title().endsWith(QLatin1Char(field)); }, loadTimeout);
        if (!seen) {
            ADD_FAILURE() << "title " << title().toStdString() << ", wanted the field " << field;
        }
        return seen;
    }

    QWidget* focusWidget() const { return QApplication::focusWidget(); }
    bool waitForFocusOn(QWidget* widget) {
        return QTest::qWaitFor([&] { return focusWidget() == widget; }, loadTimeout);
    }
    bool waitForFocusInPane() {
        return QTest::qWaitFor([&] { return pane->holds(focusWidget()); }, loadTimeout);
    }
    QWidget* editBox(const QString& name) { return control<toolkit::EditBox>(name)->lineEdit(); }

    toolkit::HtmlViewer* pane = nullptr;
    std::unique_ptr<QSignalSpy> loadsFinished;
};

TEST_F(BrowserPaneTest, StartsWithItsStoredSettingsAndOneNavigationToTheHomePage) {
    QWebEngineView* view = pane->view();
    EXPECT_EQ(view->geometry(), QRect(8, 192, 392, 224));
    EXPECT_FALSE(pane->isOffline());
    EXPECT_FALSE(pane->isSilent());
    EXPECT_EQ(pane->textSizeStep(), 2);
    EXPECT_EQ(pane->navigations(), QStringList{ui::homePageUrl});
    // Nothing of the pane's browsing is kept on disk.
    EXPECT_TRUE(view->page()->profile()->isOffTheRecord());
    // Nothing of what the pane never shows is loaded into it.
    EXPECT_FALSE(view->page()->settings()->testAttribute(QWebEngineSettings::PluginsEnabled));
    EXPECT_FALSE(view->page()->settings()->testAttribute(QWebEngineSettings::PdfViewerEnabled));

    // Showing the program's page for a failed home page is no navigation of the program's.
    waitForTheHomePageAttempt();
    EXPECT_EQ(pane->navigations().size(), 1);
    // The links and the closing do not go through the pane.
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(BrowserPaneTest, TheWindowWorksWhileThePageLoads) {
    // Typing is handled while the page is still on its way: loading never holds the window.
    auto* nickname = control<toolkit::EditBox>(ui::names::nicknameBox);
    bool typedBeforeTheLoadEnded = false;
    QTimer::singleShot(0, [&] {
        QTest::keyClicks(nickname->lineEdit(), QStringLiteral("!"));
        typedBeforeTheLoadEnded = loadsFinished->isEmpty();
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !loadsFinished->isEmpty(); }, loadTimeout));
    // The caret stands at the start of a new box.
    EXPECT_EQ(nickname->content(), QStringLiteral("!zelk0731"));
    if (!typedBeforeTheLoadEnded) {
        GTEST_SKIP() << "the load ended before the first turn of the event loop";
    }
}

TEST_F(BrowserPaneTest, TextSizeStepsGrowAndAreHeldWithinTheScale) {
    QWebEngineProfile reference;
    const int normal = reference.settings()->fontSize(QWebEngineSettings::DefaultFontSize);
    QWebEngineSettings* settings = pane->view()->page()->settings();
    EXPECT_EQ(settings->fontSize(QWebEngineSettings::DefaultFontSize), normal);

    struct StepCase {
        int asked;
        int held;
    };
    const StepCase cases[] = {{-7, 0}, {0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 4}, {99, 4}};
    std::map<int, int> sizes;
    for (const StepCase& c : cases) {
        pane->setTextSize(c.asked);
        EXPECT_EQ(pane->textSizeStep(), c.held) << c.asked;
        const int size = settings->fontSize(QWebEngineSettings::DefaultFontSize);
        if (sizes.count(c.held)) {
            EXPECT_EQ(sizes[c.held], size) << c.asked;
        }
        sizes[c.held] = size;
    }
    for (int step = 1; step <= 4; ++step) {
        EXPECT_LT(sizes[step - 1], sizes[step]) << step;
    }
    EXPECT_EQ(sizes[2], normal);
}

TEST_F(BrowserPaneTest, TheTextSizeReachesThePage) {
    showHtml(QStringLiteral("<p id=p>text</p>"));
    const auto fontSizeInPage = [&] {
        QString answer;
        pane->view()->page()->runJavaScript(
            QStringLiteral("getComputedStyle(document.getElementById('p')).fontSize"),
            [&](const QVariant& value) { answer = value.toString(); });
        EXPECT_TRUE(QTest::qWaitFor([&] { return !answer.isEmpty(); }, loadTimeout));
        return answer.chopped(2).toDouble();  // "16px"
    };
    // The page takes new settings on a later turn of the event loop.
    const auto fontSizeInPageAfter = [&](int step, double before) {
        pane->setTextSize(step);
        double now = before;
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return (now = fontSizeInPage()) != before; }, loadTimeout));
        return now;
    };
    const double normal = fontSizeInPage();
    const double largest = fontSizeInPageAfter(4, normal);
    const double smallest = fontSizeInPageAfter(0, largest);
    EXPECT_GT(normal, 0);
    EXPECT_GT(largest, normal);
    EXPECT_LT(smallest, normal);
}

// A page that uses Esc (prevents its default) keeps it; one that leaves it, the window's tests
// show closing.
TEST_F(BrowserPaneTest, EscThatThePageUsesDoesNotCloseTheWindow) {
    showHtml(QStringLiteral(
        "<input id=i autofocus><script>document.onkeydown = e => {"
        " document.title += e.key; if (e.key == 'Escape') e.preventDefault() }</script>"));
    const testsupport::ModalWatcher dismisser(testsupport::visibleModal,
                                              testsupport::ModalWatcher::closeEach(),
                                              testsupport::ModalWatcher::Boxes::every);

    pane->view()->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(waitForFocusInPane());
    QTest::keyClick(focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(waitForTitle(QStringLiteral("Escape")));
    // Keys are handled in order: once the next one has reached the page, the window has had
    // its chance at the Esc the page left.
    QTest::keyClick(focusWidget(), Qt::Key_A);
    ASSERT_TRUE(waitForTitle(QStringLiteral("Escapea")));
    // A close the Esc set off would have been queued long before; let whatever is queued run.
    QApplication::processEvents();

    EXPECT_TRUE(mainWindow->exists());
    EXPECT_EQ(dismisser.count(), 0);
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(BrowserPaneTest, TabGoesThroughThePageBeforeMovingAlongTheCycle) {
    // Each field of the page adds its name to the title when it takes the focus (again when
    // the window regains the focus, so only the last letter counts).
    showHtml(
        QStringLiteral("<input id=a onfocus=\"document.title+='a'\">"
                       "<input id=b onfocus=\"document.title+='b'\">"));
    QWidget* first = editBox(ui::names::nicknameBox);
    QWidget* sixth = editBox(ui::names::signatureBox);
    first->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(waitForFocusOn(first));

    QTest::keyClick(first, Qt::Key_Tab);
    ASSERT_TRUE(waitForFocusInPane());
    ASSERT_TRUE(waitForFocusedField('a'));  // in at the page's first stop
    QTest::keyClick(focusWidget(), Qt::Key_Tab);
    ASSERT_TRUE(waitForFocusedField('b'));
    EXPECT_TRUE(pane->holds(focusWidget()));
    // The page has no more stops: the focus moves on along the window's cycle.
    QTest::keyClick(focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(waitForFocusOn(sixth));

    // Backwards: in at the page's last stop, through it, then out to the first box. The page
    // is left at its first field, so only the way in can bring the last one.
    pane->view()->page()->runJavaScript(
        QStringLiteral("document.getElementById('a').focus(); document.title = 'x';"));
    ASSERT_TRUE(waitForFocusedField('x'));
    QTest::keyClick(sixth, Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_TRUE(waitForFocusInPane());
    ASSERT_TRUE(waitForFocusedField('b'));
    QTest::keyClick(focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_TRUE(waitForFocusedField('a'));
    QTest::keyClick(focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(waitForFocusOn(first));
    EXPECT_TRUE(mainWindow->exists());
}

TEST_F(BrowserPaneTest, OfflineKeepsThePageOffTheNetworkAndOnlineReachesIt) {
    LocalServer server;
    waitForTheHomePageAttempt();
    QSignalSpy& finished = *loadsFinished;

    pane->setOffline(true);
    EXPECT_TRUE(pane->isOffline());
    pane->navigate(server.url());
    EXPECT_FALSE(nextLoadSucceeds(finished));
    EXPECT_EQ(server.served(), 0);

    pane->setOffline(false);
    EXPECT_FALSE(pane->isOffline());
    pane->navigate(server.url());
    EXPECT_TRUE(nextLoadSucceeds(finished));
    EXPECT_GE(server.served(), 1);
    EXPECT_EQ(pane->navigations().size(), 3);
}

TEST_F(BrowserPaneTest, ThePagesOwnDialogsShowUnlessSilent) {
    waitForTheHomePageAttempt();
    const testsupport::ModalWatcher dismisser(
        [] { return testsupport::visibleTopLevel(QStringLiteral("pageDialog")); },
        testsupport::ModalWatcher::closeEach(), testsupport::ModalWatcher::Boxes::every);
    // An alert, then a confirm whose answer (cancel, when the box is closed) names the page.
    const auto page = [](const char* mark) {
        return QStringLiteral(
                   "<script>alert('hello'); document.title = "
                   "(confirm('sure?') ? 'yes' : 'no') + '%1';</script>")
            .arg(QLatin1String(mark));
    };

    pane->view()->setHtml(page("1"));
    ASSERT_TRUE(waitForTitle(QStringLiteral("no1")));
    EXPECT_EQ(dismisser.count(), 2);

    pane->setSilent(true);
    pane->view()->setHtml(page("2"));
    ASSERT_TRUE(waitForTitle(QStringLiteral("no2")));
    EXPECT_EQ(dismisser.count(), 2) << "no dialog of its own in a silent pane";
}

}  // namespace
