// The browser pane's offline mode: requests that would leave the machine are refused.
#pragma once

#include <QWebEngineUrlRequestInterceptor>
#include <algorithm>
#include <array>

namespace toolkit {

// Refuses every request that would leave the machine while it is closed; the browser then
// shows its own error page, as a browser working offline does for a page it cannot serve.
class NetworkGate : public QWebEngineUrlRequestInterceptor {
  public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void setClosed(bool closed) { closed_ = closed; }
    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        static const std::array<QString, 6> networkSchemes = {
            QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("ftp"),
            QStringLiteral("ws"),   QStringLiteral("wss"),   QStringLiteral("gopher")};
        const QString scheme = info.requestUrl().scheme();
        if (closed_ && std::find(networkSchemes.begin(), networkSchemes.end(), scheme) !=
                           networkSchemes.end()) {
            info.block(true);
        }
    }
    bool isClosed() const { return closed_; }

  private:
    bool closed_ = false;
};

}  // namespace toolkit
