// namecard-server: name cards over HTTP, made by the renderer of the window and namecard-cli.
//   namecard-server [--listen HOST:PORT] [--threads N] [--avatar-root DIR] [...]
#include <QGuiApplication>
#include <csignal>
#include <cstdio>

#include "card/CardRenderer.h"
#include "card/paint/Fonts.h"
#include "server/Allocator.h"
#include "server/CardMaker.h"
#include "server/CardService.h"
#include "server/HttpServer.h"
#include "server/ServerOptions.h"

namespace {

// Qt complains about an unset or foreign XDG_RUNTIME_DIR, which a system service often has;
// we use no runtime folder.
QtMessageHandler qtHandler = nullptr;
void dropRuntimeFolderNotes(QtMsgType type, const QMessageLogContext& context,
                            const QString& message) {
    if (type == QtWarningMsg && message.startsWith(QLatin1String("QStandardPaths: "))) {
        return;
    }
    qtHandler(type, context, message);
}

}  // namespace

int main(int argc, char** argv) {
    server::keepCardBuffers();

    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.push_back(QString::fromLocal8Bit(argv[i]));
    }
    const server::ParsedOptions parsed = server::parseServerOptions(arguments);
    if (!parsed.options) {
        std::fputs(parsed.text.toUtf8().constData(), parsed.exitCode == 0 ? stdout : stderr);
        return parsed.exitCode;
    }
    const server::ServerOptions& options = *parsed.options;

    std::optional<server::UniqueFd> avatarFolder;
    if (!options.avatarRoot.empty()) {
        avatarFolder = server::openAvatarFolder(options.avatarRoot);
        if (!avatarFolder) {
            std::fprintf(stderr, "namecard-server: --avatar-root %s is not a folder we can open\n",
                         options.avatarRoot.c_str());
            return 1;
        }
    }

    // Text needs Qt Gui's fonts, never a display: the offscreen platform unless told otherwise,
    // and the user's arguments never reach Qt's own option parsing.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    char program[] = "namecard-server";
    int appArgc = 1;
    char* appArgv[] = {program, nullptr};
    qtHandler = qInstallMessageHandler(dropRuntimeFolderNotes);
    QGuiApplication app(appArgc, appArgv);
    qInstallMessageHandler(qtHandler);
    paint::installUiFonts();

    // A client that goes away mid-answer must not end the process.
    std::signal(SIGPIPE, SIG_IGN);

    const card::CardRenderer renderer;
    const server::CardMaker maker(renderer, options.png);
    server::Metrics metrics;
    const server::CardService service(options, maker, metrics, std::move(avatarFolder));
    server::HttpServer http(options, service, metrics);
    return http.run();
}
