// A loaded main window whose desktop "open" and program starts are recorded, not carried out;
// and a small web server on this machine.
#pragma once

#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>
#include <memory>

#include "tests/support/MainWindowFixture.h"
#include "toolkit/DesktopOpen.h"

class WebTest : public MainWindowTest {
  protected:
    void SetUp() override {
        qunsetenv("BROWSER");
        toolkit::setDesktopOpener([this](const QString& address) {
            opened << address;
            return desktopAccepts;
        });
        toolkit::setProgramStarter([this](const QString& program, const QStringList& arguments) {
            started << (QStringList{program} + arguments);
            return programStarts;
        });
        MainWindowTest::SetUp();
        mainWindow->setOnUnloaded([this] { unloaded = true; });
    }

    void TearDown() override {
        MainWindowTest::TearDown();
        // Nothing after this test may reach the real desktop by mistake.
        toolkit::setDesktopOpener([](const QString&) { return false; });
        toolkit::setProgramStarter([](const QString&, const QStringList&) { return false; });
        qunsetenv("BROWSER");
    }

    bool unloaded = false;

    bool desktopAccepts = true;
    bool programStarts = true;
    QStringList opened;
    QList<QStringList> started;
};

// A web server on this machine that answers every request with one page, to tell a page
// that loads from one that cannot be reached without a network.
class LocalServer {
  public:
    // One answer to a request: the status line's code and text, header lines, the body.
    struct Reply {
        QByteArray status;
        QByteArray headers;  // each line ending in \r\n
        QByteArray body;
    };
    using Responder = std::function<Reply(const QByteArray& request)>;

    explicit LocalServer(QByteArray status = "200 OK",
                         QByteArray body = "<html><title>served</title><body>hello</body></html>")
        : LocalServer([status, body](const QByteArray&) {
              return Reply{status, {}, body};
          }) {}
    // Answers each request (its head: request line and header lines) with what `respond` gives.
    explicit LocalServer(Responder respond) : respond_(std::move(respond)) {
        QObject::connect(&server_, &QTcpServer::newConnection, [this] { answer(); });
        listen(0);
    }

    // Listens again on the port it had (0: any free port).
    bool listen(quint16 port) {
        const bool listening = server_.listen(QHostAddress::LocalHost, port);
        if (listening) {
            port_ = server_.serverPort();
        }
        return listening;
    }
    // Nobody answers at the address any more: a connection is refused.
    void close() { server_.close(); }

    quint16 port() const { return port_; }
    QString url(const QString& path = QStringLiteral("/page.html")) const {
        return QStringLiteral("http://127.0.0.1:%1").arg(port_) + path;
    }
    int served() const { return served_; }
    const QList<QByteArray>& requests() const { return requests_; }

  private:
    void answer() {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            auto received = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, received] {
                *received += socket->readAll();
                const qsizetype end = received->indexOf("\r\n\r\n");
                if (end < 0) {
                    return;
                }
                const QByteArray head = received->left(end);
                received->clear();
                ++served_;
                requests_ << head;
                const Reply reply = respond_(head);
                socket->write("HTTP/1.1 " + reply.status + "\r\n" + reply.headers +
                              "Content-Type: text/html; charset=utf-8\r\nContent-Length: " +
                              QByteArray::number(reply.body.size()) +
                              "\r\nConnection: close\r\n\r\n" + reply.body);
                socket->disconnectFromHost();
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    QTcpServer server_;
    const Responder respond_;
    QList<QByteArray> requests_;
    quint16 port_ = 0;
    int served_ = 0;
};
