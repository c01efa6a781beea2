// namecard-server: name cards over HTTP, made by the renderer of the window and namecard-cli.
//   namecard-server [--listen HOST:PORT] [--threads N] [--avatar-root DIR] [...]
//   namecard-server --health-check http://127.0.0.1:8080/healthz
#include <QProcessEnvironment>
#include <chrono>
#include <csignal>
#include <cstdio>

#include "card/CardRenderer.h"
#include "card/OffscreenApplication.h"
#include "server/CardMaker.h"
#include "server/CardService.h"
#include "server/HealthCheck.h"
#include "server/HttpServer.h"
#include "server/ServerOptions.h"
#include "server/UrlSigner.h"

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.push_back(QString::fromLocal8Bit(argv[i]));
    }
    const server::ParsedOptions parsed =
        server::parseServerOptions(arguments, QProcessEnvironment::systemEnvironment());
    if (!parsed.healthCheckUrl.empty()) {
        // Shorter than the probes' own timeouts, so that a slow answer is this program's
        // failure with a reason rather than the platform killing it.
        std::string why;
        const int status = server::checkHealth(parsed.healthCheckUrl, std::chrono::seconds(3), why);
        if (status != 0) {
            std::fprintf(stderr, "namecard-server: --health-check %s\n", why.c_str());
        }
        return status;
    }
    if (!parsed.options) {
        std::fputs(parsed.text.toUtf8().constData(), parsed.exitCode == 0 ? stdout : stderr);
        return parsed.exitCode;
    }
    const server::ServerOptions& options = *parsed.options;

    std::optional<files::FileHandle> avatarFolder;
    if (!options.avatarRoot.empty()) {
        avatarFolder = server::openAvatarFolder(options.avatarRoot);
        if (!avatarFolder) {
            std::fprintf(stderr, "namecard-server: --avatar-root %s is not a folder we can open\n",
                         options.avatarRoot.c_str());
            return 1;
        }
    }

    // Text needs Qt Gui's fonts, never a display.
    const auto app = card::startOffscreenApplication("namecard-server");

    // A client that goes away mid-answer must not end the process, nor a stray user signal
    // (the server has no log to reopen).
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGUSR1, SIG_IGN);
    std::signal(SIGUSR2, SIG_IGN);

    std::optional<server::UrlSigner> signer;
    if (!options.urlKeyFile.empty()) {
        std::string error;
        signer = server::UrlSigner::fromKeyFile(options.urlKeyFile, error);
        if (!signer) {
            std::fprintf(stderr, "namecard-server: --url-key: %s\n", error.c_str());
            return 1;
        }
    }

    const card::CardRenderer renderer;
    const server::CardMaker maker(renderer, options.png, options.maxAvatarPixels);
    server::Metrics metrics;
    const server::CardService service(options, maker, metrics, std::move(avatarFolder),
                                      std::move(signer));
    server::HttpServer http(options, service, metrics);
    return http.run();
}
