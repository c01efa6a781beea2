// What a page in the pane may ask of the program: addresses for other programs only after the
// user's own click and answer, dialogs that never hold the window, a log-in box for a site
// that asks, a note with 重新加载 when the page's process dies, no permissions, new windows in
// the pane.
#include <signal.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <functional>
#include <memory>

#include "WebFixture.h"
#include "toolkit/EditBox.h"
#include "toolkit/web/HtmlViewer.h"
#include "ui/design/ControlNames.h"
#include "ui/design/WebAddresses.h"

namespace {

constexpr int loadTimeout = 20000;

// An address for another program that the tests' pages ask for on the user's click, after what
// a test looks at: its question comes after any that the page's earlier requests brought.
const QString markerAddress = QStringLiteral("mailto:marker@example.org");

QWidget* shownTopLevel(const QString& name) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == name && widget->isVisible()) {
            return widget;
        }
    }
    return nullptr;
}

QWidget* waitForTopLevel(const QString& name, int timeout = loadTimeout) {
    QWidget* found = nullptr;
    (void)QTest::qWaitFor([&] { return (found = shownTopLevel(name)) != nullptr; }, timeout);
    return found;
}

// Calls `act` with each shown top-level widget called `name`, from a timer: a page's dialog runs
// a loop of its own inside the browser's call, where only timers reach it.
class DialogHand {
  public:
    DialogHand(const QString& name, std::function<void(QWidget*)> act) {
        QObject::connect(&timer_, &QTimer::timeout, [name, act = std::move(act)] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (widget->objectName() == name && widget->isVisible() &&
                    !widget->property("handled").toBool()) {
                    widget->setProperty("handled", true);
                    act(widget);
                }
            }
        });
        timer_.start(20);
    }

  private:
    QTimer timer_;
};

template <typename T>
T* child(QWidget* parent, const char* name) {
    return parent ? parent->findChild<T*>(QLatin1String(name)) : nullptr;
}

// A page whose whole area is one element, so that a click anywhere in the pane lands on it. Its
// title becomes "ready" once it has been drawn: before that, clicks may not reach it.
QString fullPage(const QString& body, const QString& script = {}) {
    return QStringLiteral(
               "<!DOCTYPE html><html><head><title>loading</title><style>"
               "html,body{margin:0;height:100%}#all{position:fixed;inset:0;display:block}"
               "</style></head><body>%1<script>%2</script><script>window.presses = 0;"
               "addEventListener('mousedown', () => ++window.presses, true);"
               "requestAnimationFrame(() => requestAnimationFrame(() => "
               "document.title = 'ready'));</script></body></html>")
        .arg(body, script);
}

class PageRequestsTest : public WebTest {
  protected:
    void SetUp() override {
        WebTest::SetUp();
        pane = control<toolkit::HtmlViewer>(ui::names::browserPane);
        ASSERT_NE(pane, nullptr);
        // The forum cannot be reached here: its attempt and our note come first (two loads,
        // recorded from before the event loop runs).
        const QSignalSpy finished(pane->view()->page(), &QWebEnginePage::loadFinished);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return finished.count() >= 2 && title() == ui::forumName; }, loadTimeout));
    }

    void TearDown() override {
        for (const char* name : {"externalOpenBox", "pageDialog", "loginBox"}) {
            while (QWidget* left = shownTopLevel(QLatin1String(name))) {
                left->close();
            }
        }
        WebTest::TearDown();
    }

    // Shows `html` as a page of the forum's own site (or of `base`).
    void show(const QString& html, const QUrl& base = QUrl(ui::homePageUrl + QLatin1Char('/'))) {
        const QSignalSpy finished(pane->view()->page(), &QWebEnginePage::loadFinished);
        pane->view()->setHtml(html, base);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !finished.isEmpty(); }, loadTimeout));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return title() == QLatin1String("ready"); }, loadTimeout));
    }

    QString title() const { return pane->view()->page()->title(); }
    bool waitForTitle(const QString& wanted) {
        return QTest::qWaitFor([&] { return title() == wanted; }, loadTimeout);
    }

    // A click of the user's in the pane, through the window system as a real one comes. The
    // first press into a new window, while the focus moves to the page, is often lost: the page
    // is given the focus first. Now and then a press still does not reach the page: the click
    // is made again until the page has seen a press (or has moved on).
    void clickPage(QPoint at = QPoint(150, 100)) {
        QWidget* top = pane->view()->window();
        const QPoint inWindow = pane->view()->mapTo(top, at);
        const QUrl page = pane->view()->page()->url();
        pane->view()->setFocus(Qt::OtherFocusReason);
        (void)QTest::qWaitFor(
            [&] { return evaluate(QStringLiteral("document.hasFocus()")).toBool(); }, 2000);
        for (int attempt = 0; attempt < 3; ++attempt) {
            const int before = pressesSeen();
            QTest::mouseMove(top->windowHandle(), inWindow);
            QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, inWindow);
            if (QTest::qWaitFor(
                    [&] { return pane->view()->page()->url() != page || pressesSeen() > before; },
                    2000)) {
                return;
            }
        }
        ADD_FAILURE() << "the page saw none of three clicks";
    }

    // The value of a script expression in the page; invalid when no answer came (or when the
    // expression has none).
    QVariant evaluate(const QString& expression) {
        struct Answer {
            bool came = false;
            QVariant value;
        };
        const auto answer = std::make_shared<Answer>();
        pane->view()->page()->runJavaScript(expression, [answer](const QVariant& value) {
            *answer = {true, value};
        });
        (void)QTest::qWaitFor([&] { return answer->came; }, 2000);
        return answer->value;
    }

    // The presses the page has seen (fullPage counts them); -1 when it cannot tell.
    int pressesSeen() {
        const QVariant answer = evaluate(QStringLiteral("window.presses ?? -1"));
        return answer.isValid() ? answer.toInt() : -1;
    }

    // Waits until the page's script expression `condition` holds.
    bool waitForPage(const QString& condition) {
        return QTest::qWaitFor([&] { return evaluate(condition).toBool(); }, loadTimeout);
    }

    // The user's click makes the page ask for markerAddress: the one question that comes is
    // about it (a question of an earlier request would have come first), answered with 取消.
    void expectOnlyTheMarkersQuestion() {
        clickPage();
        QString question;
        ASSERT_TRUE(answerExternalOpen(false, &question));
        EXPECT_TRUE(question.contains(markerAddress)) << question.toStdString();
        EXPECT_EQ(shownTopLevel(QStringLiteral("externalOpenBox")), nullptr);
    }

    QPoint centreOf(const QString& id) {
        QVariant centre;
        pane->view()->page()->runJavaScript(
            QStringLiteral("(r => [r.left + r.width / 2, r.top + r.height / 2])"
                           "(document.getElementById('%1').getBoundingClientRect())")
                .arg(id),
            [&](const QVariant& value) { centre = value; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return centre.isValid(); }, loadTimeout));
        const QVariantList xy = centre.toList();
        return xy.size() == 2 ? QPoint(int(xy[0].toDouble()), int(xy[1].toDouble())) : QPoint();
    }

    // Answers the question about an address with 打开 or 取消; false when none came.
    bool answerExternalOpen(bool open, QString* text = nullptr) {
        auto* box = qobject_cast<QMessageBox*>(waitForTopLevel(QStringLiteral("externalOpenBox")));
        if (!box) {
            return false;
        }
        if (text) {
            *text = box->text();
        }
        EXPECT_EQ(box->defaultButton(), child<QPushButton>(box, "cancelButton"));
        child<QPushButton>(box, open ? "openButton" : "cancelButton")->click();
        return QTest::qWaitFor([] { return !shownTopLevel(QStringLiteral("externalOpenBox")); });
    }

    // Dismisses every thank-you box as soon as it shows (it runs a loop of its own).
    void dismissThankYouBoxes(QTimer& timer) {
        QObject::connect(&timer, &QTimer::timeout, [] {
            if (QWidget* box = shownTopLevel(QStringLiteral("thankYouBox"))) {
                box->close();
            }
        });
        timer.start(20);
    }

    // A page that opens alert after alert; `close` asks the window to close while one is up:
    // the dialog goes, the thank-you box comes, the home page is handed over, the window goes.
    void closeDuringAnAlertLoop(const std::function<void()>& close) {
        int dialogs = 0;
        bool heldByDialog = true;
        const DialogHand hand(QStringLiteral("pageDialog"), [&](QWidget*) {
            // The window is not held by the page's dialog.
            heldByDialog = QApplication::activeModalWidget() != nullptr;
            if (++dialogs == 2) {
                close();
            } else if (dialogs == 1) {
                QTimer::singleShot(0, [] {
                    if (QWidget* dialog = shownTopLevel(QStringLiteral("pageDialog"))) {
                        child<QPushButton>(dialog, "okButton")->click();
                    }
                });
            }
        });
        QTimer dismisser;
        dismissThankYouBoxes(dismisser);
        pane->view()->setHtml(QStringLiteral("<script>for (;;) alert('trapped');</script>"),
                              QUrl(ui::homePageUrl + QLatin1Char('/')));
        ASSERT_TRUE(QTest::qWaitFor([&] { return unloaded; }, loadTimeout));
        EXPECT_EQ(dialogs, 2);
        EXPECT_FALSE(heldByDialog);
        EXPECT_EQ(shownTopLevel(QStringLiteral("pageDialog")), nullptr);
        EXPECT_EQ(opened, QStringList{ui::homePageUrl});
    }

    toolkit::HtmlViewer* pane = nullptr;
};

// Addresses that only another program of the desktop can open.
const char* const otherProgramAddresses[] = {
    "mailto:member@example.org?subject=hi",
    "tencent://message/?uin=10001&Site=forum",
    "ftp://files.example.org/pub/a.zip",
    "smb://server/share",
    "x-probe-anyclick:payload",
};

TEST_F(PageRequestsTest, AnAddressForAnotherProgramIsOpenedOnlyAfterTheUsersClickAndYes) {
    for (const char* address : otherProgramAddresses) {
        SCOPED_TRACE(address);
        opened.clear();
        show(fullPage(QStringLiteral("<div id=all></div>"),
                      QStringLiteral("document.onclick = () => location.href = '%1';")
                          .arg(QLatin1String(address))));

        clickPage();
        QString question;
        ASSERT_TRUE(answerExternalOpen(false, &question));
        const QUrl url(QString::fromLatin1(address));
        EXPECT_TRUE(question.contains(QString::fromLatin1(url.toEncoded())))
            << question.toStdString();
        EXPECT_TRUE(question.contains(url.scheme() + QLatin1Char(':'))) << question.toStdString();
        EXPECT_TRUE(opened.isEmpty()) << "取消 opened " << opened.join(' ').toStdString();

        // Whatever 取消 might open late would be there too, before the one address.
        clickPage();
        ASSERT_TRUE(answerExternalOpen(true));
        EXPECT_EQ(opened, QStringList{QString::fromLatin1(url.toEncoded())});
    }
}

// Each page notes that it has made its request (`made()`); a click after that asks for the
// marker address.
QString afterTheRequestTheMarker(const char* script) {
    return QStringLiteral(
               "window.requested = false; const made = () => window.requested = true;"
               "document.addEventListener('click', () => {"
               "  if (window.requested) location.href = '%1'; });%2")
        .arg(markerAddress, QLatin1String(script));
}

TEST_F(PageRequestsTest, NavigationsThatNoClickStartedAreDropped) {
    struct Case {
        const char* what;
        const char* script;
        bool click;
    } cases[] = {
        {"on load", "setTimeout(() => { location.href = 'mailto:a@example.org'; made(); }, 100);",
         false},
        // Half a second after the click's press stops counting (a second).
        {"a timer seconds after the click",
         "document.addEventListener('click', () => setTimeout(() => {"
         " location.href = 'mailto:b@example.org'; made(); }, 1500), {once: true});",
         true},
        {"a new window on load",
         "setTimeout(() => { window.open('mailto:c@example.org'); made(); }, 100);", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        show(fullPage(QStringLiteral("<div id=all></div>"), afterTheRequestTheMarker(c.script)));
        if (c.click) {
            clickPage();
        }
        ASSERT_TRUE(waitForPage(QStringLiteral("window.requested")));
        EXPECT_EQ(shownTopLevel(QStringLiteral("externalOpenBox")), nullptr);
        expectOnlyTheMarkersQuestion();
        EXPECT_TRUE(opened.isEmpty()) << opened.join(' ').toStdString();
    }
}

TEST_F(PageRequestsTest, OneClickAsksOneQuestion) {
    show(fullPage(QStringLiteral("<div id=all></div>"),
                  afterTheRequestTheMarker(
                      "document.addEventListener('click', () => {"
                      " location.href = 'mailto:one@x.org';"
                      " setTimeout(() => { location.href = 'mailto:two@x.org'; made(); }, 150);"
                      "}, {once: true});")));
    clickPage();
    ASSERT_TRUE(answerExternalOpen(true));
    ASSERT_TRUE(waitForPage(QStringLiteral("window.requested")));
    EXPECT_EQ(shownTopLevel(QStringLiteral("externalOpenBox")), nullptr);
    expectOnlyTheMarkersQuestion();
    EXPECT_EQ(opened, QStringList{QStringLiteral("mailto:one@x.org")});
}

TEST_F(PageRequestsTest, LocalFilesDataAndScriptsAreNeverHandedToTheDesktop) {
    for (const char* address :
         {"file:///etc/hostname", "FILE:///etc/passwd", "data:text/html,<b>hi</b>",
          "javascript:alert(1)", " javascript:alert(2)"}) {
        SCOPED_TRACE(address);
        opened.clear();
        started.clear();
        qputenv("BROWSER", "/bin/true");
        desktopAccepts = false;
        EXPECT_FALSE(toolkit::openInBrowser(QString::fromLatin1(address)));
        EXPECT_FALSE(toolkit::openInBrowserWithFallback(QString::fromLatin1(address)));
        EXPECT_TRUE(opened.isEmpty());
        EXPECT_TRUE(started.isEmpty());
    }
    // Nor from a page, clicked or not.
    desktopAccepts = true;
    // Once the link has been followed (the page has seen the click, or the pane has left it),
    // a page that asks for the marker address on a click.
    for (const char* address : {"file:///etc/hostname", "data:text/plain,hello"}) {
        SCOPED_TRACE(address);
        show(fullPage(QStringLiteral("<a id=all href=\"%1\"></a>").arg(QLatin1String(address)),
                      QStringLiteral("all.onclick = () => window.followed = true;")));
        const QUrl page = pane->view()->page()->url();
        clickPage();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return pane->view()->page()->url() != page ||
                       evaluate(QStringLiteral("window.followed === true")).toBool();
            },
            loadTimeout));
        EXPECT_EQ(shownTopLevel(QStringLiteral("externalOpenBox")), nullptr);
        show(fullPage(
            QStringLiteral("<div id=all></div>"),
            QStringLiteral("document.onclick = () => location.href = '%1';").arg(markerAddress)));
        expectOnlyTheMarkersQuestion();
        EXPECT_TRUE(opened.isEmpty()) << opened.join(' ').toStdString();
    }
}

TEST_F(PageRequestsTest, TheCloseBoxDuringAnAlertLoopDismissesItAndCloses) {
    closeDuringAnAlertLoop([this] { window().widget()->close(); });
}

TEST_F(PageRequestsTest, EscInAnEditBoxDuringAnAlertLoopDismissesItAndCloses) {
    closeDuringAnAlertLoop([this] {
        QWidget* box = control<toolkit::EditBox>(ui::names::nicknameBox)->lineEdit();
        box->activateWindow();
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Escape);
    });
}

TEST_F(PageRequestsTest, TheThirdDialogInARowOffersToStopThePagesDialogs) {
    QStringList shown;
    QList<bool> offered;
    const DialogHand hand(QStringLiteral("pageDialog"), [&](QWidget* dialog) {
        shown << child<QLabel>(dialog, "pageDialogText")->text();
        auto* stop = child<QCheckBox>(dialog, "stopPageDialogs");
        offered << (stop != nullptr);
        if (stop) {
            EXPECT_EQ(stop->text(), QStringLiteral("阻止此页面创建更多对话框"));
            stop->setChecked(true);
        }
        child<QPushButton>(dialog, "okButton")->click();
    });
    pane->view()->setHtml(
        QStringLiteral(
            "<script>let n = 0; for (let i = 0; i < 6; ++i) { alert('again ' + i); ++n; }"
            " document.title = 'done ' + n;</script>"),
        QUrl(ui::homePageUrl + QLatin1Char('/')));
    // The other three are dropped.
    ASSERT_TRUE(waitForTitle(QStringLiteral("done 6")));
    EXPECT_EQ(shown, (QStringList{"again 0", "again 1", "again 2"}));
    EXPECT_EQ(offered, (QList<bool>{false, false, true}));
}

TEST_F(PageRequestsTest, BeforeUnloadCannotKeepTheWindowOpen) {
    show(fullPage(QStringLiteral("<div id=all></div>"),
                  QStringLiteral("onbeforeunload = e => { e.preventDefault();"
                                 " return e.returnValue = 'stay'; };"
                                 "document.onclick = () => document.title = 'touched';")));
    clickPage();  // a page the user touched may ask, in a browser
    ASSERT_TRUE(waitForTitle(QStringLiteral("touched")));
    QTimer dismisser;
    dismissThankYouBoxes(dismisser);
    bool dialogSeen = false;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout,
                     [&] { dialogSeen |= shownTopLevel(QStringLiteral("pageDialog")) != nullptr; });
    watcher.start(10);
    window().widget()->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return unloaded; }, loadTimeout));
    EXPECT_FALSE(dialogSeen);
}

TEST_F(PageRequestsTest, ASiteThatAsksForALogInGetsTheBoxAndNoRequestOfOurOwn) {
    const QByteArray good = "Authorization: Basic " + QByteArray("ann:secret").toBase64();
    LocalServer server([good](const QByteArray& request) {
        if (request.contains(good)) {
            return LocalServer::Reply{"200 OK", {}, "<title>inside</title>"};
        }
        return LocalServer::Reply{"401 Unauthorized",
                                  "WWW-Authenticate: Basic realm=\"members\"\r\n",
                                  "<title>refused by the server</title>"};
    });
    QString title;
    bool logIn = false;
    const DialogHand hand(QStringLiteral("loginBox"), [&](QWidget* box) {
        title = box->windowTitle();
        if (logIn) {
            child<QLineEdit>(box, "loginUser")->setText(QStringLiteral("ann"));
            child<QLineEdit>(box, "loginPassword")->setText(QStringLiteral("secret"));
            child<QPushButton>(box, "okButton")->click();
        } else {
            child<QPushButton>(box, "cancelButton")->click();
        }
    });
    pane->view()->load(QUrl(server.url()));
    // The refusal is shown once the log-in is over: a request of ours would have come first,
    // and one later still would be counted below.
    ASSERT_TRUE(waitForTitle(QStringLiteral("refused by the server")));
    EXPECT_EQ(title, QStringLiteral("需要登录"));
    EXPECT_EQ(server.served(), 1);
    EXPECT_EQ(pane->view()->title(), QStringLiteral("refused by the server"));

    logIn = true;
    title.clear();
    pane->view()->load(QUrl(server.url()));
    ASSERT_TRUE(waitForTitle(QStringLiteral("inside")));
    EXPECT_EQ(title, QStringLiteral("需要登录"));
    EXPECT_EQ(server.served(), 3);
    EXPECT_TRUE(server.requests().last().contains(good));
}

TEST_F(PageRequestsTest, APageWhoseProcessDiedShowsANoteAndReloadBringsItBack) {
    LocalServer server;
    pane->view()->load(QUrl(server.url()));
    ASSERT_TRUE(waitForTitle(QStringLiteral("served")));
    const qint64 renderer = pane->view()->page()->renderProcessPid();
    ASSERT_GT(renderer, 0);
    ASSERT_EQ(::kill(pid_t(renderer), SIGKILL), 0);
    ASSERT_TRUE(waitForTitle(QStringLiteral("网页已停止运行")));

    clickPage(centreOf(QStringLiteral("reload")));
    ASSERT_TRUE(waitForTitle(QStringLiteral("served")));
}

TEST_F(PageRequestsTest, PermissionsAreRefusedAtOnce) {
    struct Case {
        const char* what;
        const char* script;
    } cases[] = {
        {"position",
         "navigator.geolocation.getCurrentPosition(() => document.title = 'granted',"
         " () => document.title = 'refused');"},
        {"notifications",
         "Notification.requestPermission().then(p => document.title = p == 'granted' ?"
         " 'granted' : 'refused');"},
        {"camera and microphone",
         "navigator.mediaDevices.getUserMedia({audio: true, video: true}).then("
         "() => document.title = 'granted', () => document.title = 'refused');"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A secure origin (this machine), where a page may ask at all. Unanswered, the
        // request would wait for ever.
        pane->view()->setHtml(QStringLiteral("<script>%1</script>").arg(c.script),
                              QUrl(QStringLiteral("http://localhost/")));
        EXPECT_TRUE(waitForTitle(QStringLiteral("refused"))) << title().toStdString();
    }
}

TEST_F(PageRequestsTest, NewWindowsOfTheForumOpenInThePaneOthersAfterAQuestion) {
    const QString forumPage = ui::homePageUrl + QStringLiteral("/thread-1.html");
    show(fullPage(QStringLiteral("<a id=all target=_blank href=\"%1\"></a>").arg(forumPage)));
    clickPage();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return pane->view()->page()->requestedUrl() == QUrl(forumPage); }, loadTimeout));
    EXPECT_EQ(shownTopLevel(QStringLiteral("externalOpenBox")), nullptr);

    const QString elsewhere = QStringLiteral("http://127.0.0.1:9/elsewhere.html");
    show(fullPage(QStringLiteral("<div id=all></div>"),
                  QStringLiteral("document.onclick = () => window.open('%1');").arg(elsewhere)));
    clickPage();
    QString question;
    ASSERT_TRUE(answerExternalOpen(true, &question));
    EXPECT_TRUE(question.contains(elsewhere)) << question.toStdString();
    EXPECT_EQ(opened, QStringList{elsewhere});
}

TEST(DesktopProgramsTest, StartInTheHomeFolderWithTheEnvironmentTheProgramStartedWith) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString script = dir.filePath(QStringLiteral("opener"));
    const QString output = dir.filePath(QStringLiteral("seen"));
    {
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n{ pwd; env; } > \"$0.tmp\"; mv \"$0.tmp\" \"" + output.toUtf8() +
                   "\"\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    qputenv("NAMECARD_TEST_FROM_START", "kept");
    toolkit::rememberStartEnvironment();
    qputenv("NAMECARD_TEST_FROM_START", "changed later");
    qputenv("NAMECARD_TEST_ADDED_LATER", "1");

    ASSERT_TRUE(toolkit::startForDesktop(script, {}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(output); }, 10000));
    QFile seen(output);
    ASSERT_TRUE(seen.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLocal8Bit(seen.readAll()).split(QLatin1Char('\n'));
    EXPECT_EQ(lines.value(0), QDir(toolkit::desktopEnvironment().value("HOME")).canonicalPath());
    EXPECT_TRUE(lines.contains(QStringLiteral("NAMECARD_TEST_FROM_START=kept")));
    EXPECT_FALSE(lines.contains(QStringLiteral("NAMECARD_TEST_ADDED_LATER=1")));
    qunsetenv("NAMECARD_TEST_FROM_START");
    qunsetenv("NAMECARD_TEST_ADDED_LATER");
}

}  // namespace
