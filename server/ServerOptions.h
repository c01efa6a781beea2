// namecard-server's command line: where it listens, how much it takes on, and how it encodes.
// Each setting may come from the environment too (NAMECARD_LISTEN, NAMECARD_THREADS...), as
// container platforms pass settings; an option on the command line wins.
#pragma once

#include <QProcessEnvironment>
#include <QStringList>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "pictures/PngExport.h"
#include "server/Limits.h"

namespace server {

using pictures::PngEncoding;

struct ServerOptions {
    std::string host = "127.0.0.1";
    unsigned short port = 8080;  // 0: any free port (the one taken is printed)
    int threads = 0;             // renders at once; 0: one per core
    std::string avatarRoot;      // empty: no avatar folder, so no avatar parameter
    std::string publicUrl;       // where forums fetch the cards (the page's signature codes)
    std::string urlKeyFile;      // empty: card addresses need no signature
    long long maxAgeSeconds = limits::maxAgeSeconds;
    std::size_t maxUploadBytes = limits::uploadBytes;
    std::size_t maxHeaderBytes = limits::headerBytes;
    std::size_t maxBodyMemoryBytes = limits::bodyMemoryBytes;
    int maxConnections = limits::connections;
    int maxQueuedRenders = limits::queuedRenders;
    int uploadThreads = limits::uploadThreads;
    int maxQueuedUploads = limits::queuedUploads;
    std::uint64_t maxAvatarPixels = limits::avatarPixels;
    std::chrono::milliseconds readTimeout = limits::readTimeout;
    std::chrono::milliseconds writeTimeout = limits::writeTimeout;
    std::chrono::milliseconds idleTimeout = limits::idleTimeout;
    PngEncoding png = PngEncoding::Fast;
    bool accessLog = true;
};

struct ParsedOptions {
    std::optional<ServerOptions> options;  // none: exit with `exitCode` after printing `text`
    int exitCode = 0;
    QString text;
    std::string healthCheckUrl;  // --health-check: ask this address instead of serving
};

ParsedOptions parseServerOptions(const QStringList& arguments,
                                 const QProcessEnvironment& environment);

}  // namespace server
