// Where the focus goes when the browser hands it on by itself: a click on the page's last
// link opens the forum's page in the pane, whose certificate the browser refuses; that page is
// drawn by another process, and the widget that had the focus goes. No Tab was pressed: the
// focus stays in the pane, and a letter typed then changes no box. (The user's own Tab past
// the page's last stop still moves along the window's cycle: BrowserPaneTest.)
#include <QLineEdit>
#include <QProcess>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <memory>

#include "WebFixture.h"
#include "toolkit/EditBox.h"
#include "toolkit/web/BrowserPage.h"
#include "toolkit/web/HtmlViewer.h"
#include "ui/design/ControlNames.h"
#include "ui/design/WebAddresses.h"

namespace {

constexpr int loadTimeout = 20000;

// A web server on this machine that speaks TLS with a certificate of its own making, which the
// browser refuses: it counts the handshakes begun.
class UntrustedTlsServer {
  public:
    // Makes its key and certificate with openssl; false when that or listening fails.
    bool start() {
        if (!folder_.isValid()) {
            return false;
        }
        const QString key = folder_.filePath(QStringLiteral("key.pem"));
        const QString certificate = folder_.filePath(QStringLiteral("cert.pem"));
        QProcess openssl;
        openssl.start(
            QStringLiteral("openssl"),
            {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
             QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
             QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
             QStringLiteral("-keyout"), key, QStringLiteral("-out"), certificate});
        if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0) {
            return false;
        }
        QFile keyFile(key);
        const QList<QSslCertificate> certificates = QSslCertificate::fromPath(certificate);
        if (!keyFile.open(QIODevice::ReadOnly) || certificates.isEmpty()) {
            return false;
        }
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(certificates.first());
        configuration.setPrivateKey(QSslKey(&keyFile, QSsl::Rsa));
        server_.setSslConfiguration(configuration);
        QObject::connect(&server_, &QSslServer::startedEncryptionHandshake,
                         [this](QSslSocket*) { ++handshakes_; });
        return server_.listen(QHostAddress::LocalHost);
    }

    QUrl url() const {
        return QUrl(QStringLiteral("https://127.0.0.1:%1/").arg(server_.serverPort()));
    }
    int handshakes() const { return handshakes_; }

  private:
    QTemporaryDir folder_;
    QSslServer server_;
    int handshakes_ = 0;
};

class PaneFocusTest : public WebTest {
  protected:
    void SetUp() override {
        WebTest::SetUp();
        pane = control<toolkit::HtmlViewer>(ui::names::browserPane);
        ASSERT_NE(pane, nullptr);
        // The forum cannot be reached here: its attempt and our note come first.
        const QSignalSpy finished(page(), &QWebEnginePage::loadFinished);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return finished.count() >= 2 && page()->title() == ui::forumName; },
            loadTimeout));
    }

    QWebEnginePage* page() const { return pane->view()->page(); }
    QLineEdit* editBox(const QString& name) { return control<toolkit::EditBox>(name)->lineEdit(); }

    // Shows `body` as a page of the forum, once it has been drawn.
    void show(const QString& body) {
        pane->view()->setHtml(
            body + QStringLiteral("<script>requestAnimationFrame(() => requestAnimationFrame("
                                  "() => document.title = 'ready'));</script>"),
            QUrl(ui::homePageUrl + QLatin1Char('/')));
        ASSERT_TRUE(QTest::qWaitFor([&] { return page()->title() == QLatin1String("ready"); },
                                    loadTimeout));
    }

    // A click of the user's in the pane, through the window system as a real one comes, once
    // the page has the focus (the first press into a new window is often lost otherwise).
    void clickPage() {
        QWidget* top = pane->view()->window();
        const QPoint inWindow = pane->view()->mapTo(top, QPoint(150, 100));
        pane->view()->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return pane->holds(QApplication::focusWidget()); }));
        QTest::mouseMove(top->windowHandle(), inWindow);
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, inWindow);
    }

    toolkit::HtmlViewer* pane = nullptr;
};

TEST_F(PaneFocusTest, AFailedPageAfterAClickLeavesTheFocusInThePane) {
    UntrustedTlsServer forum;
    if (!forum.start()) {
        GTEST_SKIP() << "no TLS server here (openssl or Qt's TLS backend missing)";
    }
    // The forum's own address: the page's new window for it opens in the pane.
    static_cast<toolkit::BrowserPage*>(page())->setHomeAddress(forum.url());
    show(QStringLiteral("<p>forum</p><a id=last href='%1' target=_blank "
                        "style='position:fixed;inset:0;display:block'>技术论坛</a>")
             .arg(forum.url().toString()));
    QLineEdit* signature = editBox(ui::names::signatureBox);
    const QString before = signature->text();
    QSignalSpy finished(page(), &QWebEnginePage::loadFinished);
    for (int attempt = 0; attempt < 3 && forum.handshakes() == 0; ++attempt) {
        clickPage();
        static_cast<void>(QTest::qWaitFor([&] { return forum.handshakes() > 0; }, 3000));
    }
    ASSERT_GT(forum.handshakes(), 0) << "the click did not open the forum's page";
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !finished.isEmpty() && !finished.last().at(0).toBool(); }, loadTimeout))
        << "the refused page did not finish";
    // The refused page is drawn by another process than the link's page: the widget that had
    // the focus has gone by now, and the focus has found its place.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const QWidget* focus = QApplication::focusWidget();
            return focus != nullptr && focus->isVisible() && pane->holds(focus);
        },
        5000))
        << "the focus is on "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                        : std::string("nothing"));
    EXPECT_FALSE(signature->hasSelectedText());
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, Qt::Key_X);
    EXPECT_EQ(signature->text(), before);
}

}  // namespace
