// namecard-server's command line: where it listens, how much it takes on, and how it encodes.
#pragma once

#include <QStringList>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "pictures/PngExport.h"

namespace server {

using pictures::PngEncoding;

struct ServerOptions {
    std::string host = "127.0.0.1";
    unsigned short port = 8080;  // 0: any free port (the one taken is printed)
    int threads = 0;             // renders at once; 0: one per core
    std::string avatarRoot;      // empty: no avatar folder, so no avatar parameter
    std::string publicUrl;       // where forums fetch the cards (the page's signature codes)
    long long maxAgeSeconds = 24 * 60 * 60;
    std::size_t maxUploadBytes = 10 * 1024 * 1024;
    std::size_t maxHeaderBytes = 8 * 1024;
    int maxConnections = 1024;
    int maxQueuedRenders = 256;
    std::chrono::milliseconds readTimeout{10'000};
    std::chrono::milliseconds writeTimeout{10'000};
    std::chrono::milliseconds idleTimeout{30'000};
    PngEncoding png = PngEncoding::Fast;
    bool accessLog = true;
};

struct ParsedOptions {
    std::optional<ServerOptions> options;  // none: exit with `exitCode` after printing `text`
    int exitCode = 0;
    QString text;
};

ParsedOptions parseServerOptions(const QStringList& arguments);

}  // namespace server
