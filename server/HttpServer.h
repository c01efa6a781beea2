// The HTTP side of namecard-server, over Boost.Beast: connections with keep-alive, limits and
// timeouts, renders on a pool of worker threads, and a graceful stop on SIGTERM.
#pragma once

#include <memory>

#include "server/CardService.h"
#include "server/Metrics.h"
#include "server/ServerOptions.h"

namespace server {

class HttpServer {
  public:
    HttpServer(const ServerOptions& options, const CardService& service, Metrics& metrics);
    ~HttpServer();

    // Listens, says where on stderr, and serves until SIGTERM or SIGINT; then stops accepting,
    // answers the requests already received and returns 0. Returns 1 when it cannot listen.
    int run();

  private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace server
