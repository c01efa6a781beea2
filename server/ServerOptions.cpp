#include "server/ServerOptions.h"

#include <QCommandLineParser>
#include <QThread>
#include <limits>

namespace server {

namespace {

constexpr int exitUsage = 2;

QCommandLineOption valueOption(const QString& name, const QString& description,
                               const QString& valueName, const QString& defaultValue = {}) {
    return QCommandLineOption(QStringList{name}, description, valueName, defaultValue);
}

// "HOST:PORT" or "[IPV6]:PORT".
bool parseListen(const QString& text, ServerOptions& options) {
    const qsizetype colon = text.lastIndexOf(u':');
    if (colon <= 0) {
        return false;
    }
    QString host = text.left(colon);
    if (host.startsWith(u'[') && host.endsWith(u']')) {
        host = host.mid(1, host.size() - 2);
    }
    bool ok = false;
    const uint port = text.mid(colon + 1).toUInt(&ok);
    if (!ok || port > 65535 || host.isEmpty()) {
        return false;
    }
    options.host = host.toStdString();
    options.port = static_cast<unsigned short>(port);
    return true;
}

template <class Number>
bool positive(const QString& text, Number& value, long long lowest = 1) {
    bool ok = false;
    const long long number = text.toLongLong(&ok);
    if (!ok || number < lowest ||
        static_cast<unsigned long long>(number) > std::numeric_limits<Number>::max()) {
        return false;
    }
    value = static_cast<Number>(number);
    return true;
}

bool milliseconds(const QString& text, std::chrono::milliseconds& value) {
    bool ok = false;
    const double seconds = text.toDouble(&ok);
    if (!ok || seconds <= 0 || seconds > 24 * 3600) {
        return false;
    }
    value = std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
    return value.count() > 0;
}

template <class Number>
QString number(Number value) {
    return QString::number(value);
}

QString seconds(std::chrono::milliseconds value) {
    return QString::number(static_cast<double>(value.count()) / 1000.0);
}

ParsedOptions usage(const QString& message) {
    return {std::nullopt, exitUsage,
            QStringLiteral("namecard-server: %1\nTry 'namecard-server --help'.\n").arg(message)};
}

}  // namespace

ParsedOptions parseServerOptions(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Serves name cards over HTTP: GET /card.png and /card.bmp with the card's fields in the\n"
        "query, POST /card with a form that uploads the avatar, /healthz and /metrics."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption version(QStringLiteral("version"),
                                     QStringLiteral("Show the version and exit."));
    const auto listen = valueOption("listen", "Address and port to listen on (port 0: any).",
                                    "HOST:PORT", "127.0.0.1:8080");
    const auto threads =
        valueOption("threads", "Cards rendered at once (default: one per core).", "N");
    const auto avatarRoot = valueOption(
        "avatar-root", "The forum's avatar folder; avatar= names a file inside it.", "DIR");
    const auto publicUrl = valueOption(
        "public-url", "Address the forums reach this service at, for the page's signature codes.",
        "URL");
    const auto urlKey = valueOption(
        "url-key",
        "File of keys (one a line, the first signs): card addresses must carry sig=, an HMAC "
        "of their canonical query.",
        "FILE");
    const auto maxAge = valueOption("max-age", "Seconds a card may be cached.", "SECONDS",
                                    number(limits::maxAgeSeconds));
    const auto maxUpload = valueOption("max-upload", "Largest POST body in bytes.", "BYTES",
                                       number(limits::uploadBytes));
    const auto maxBodyMemory = valueOption(
        "max-body-memory", "Request bodies held at once, in bytes; past it a new body gets 503.",
        "BYTES", number(limits::bodyMemoryBytes));
    const auto maxAvatarPixels = valueOption(
        "max-avatar-pixels", "Largest avatar in pixels; a larger one is refused unread.", "N",
        number(limits::avatarPixels));
    const auto maxConnections = valueOption("max-connections", "Open connections at most.", "N",
                                            number(limits::connections));
    const auto maxQueue =
        valueOption("max-queue", "Renders waiting or running at most; past it 503.", "N",
                    number(limits::queuedRenders));
    const auto uploadThreads =
        valueOption("upload-threads", "Uploaded avatars decoded at once, apart from the renders.",
                    "N", number(limits::uploadThreads));
    const auto maxUploadQueue =
        valueOption("max-upload-queue", "Uploads waiting or decoding at most; past it 429.", "N",
                    number(limits::queuedUploads));
    const auto readTimeout =
        valueOption("read-timeout", "Seconds to receive a request's headers, and its body.",
                    "SECONDS", seconds(limits::readTimeout));
    const auto writeTimeout = valueOption("write-timeout", "Seconds to send a response.", "SECONDS",
                                          seconds(limits::writeTimeout));
    const auto idleTimeout =
        valueOption("idle-timeout", "Seconds a kept-alive connection may wait.", "SECONDS",
                    seconds(limits::idleTimeout));
    const auto png = valueOption("png", "PNG encoding: fast or small.", "fast|small", "fast");
    const QCommandLineOption quiet(QStringLiteral("no-access-log"),
                                   QStringLiteral("Write no line per request on stderr."));
    parser.addOptions(
        {help,     version,       listen,         threads,       avatarRoot,      publicUrl,
         urlKey,   maxAge,        maxUpload,      maxBodyMemory, maxAvatarPixels, maxConnections,
         maxQueue, uploadThreads, maxUploadQueue, readTimeout,   writeTimeout,    idleTimeout,
         png,      quiet});
    if (!parser.parse(arguments)) {
        return usage(parser.errorText());
    }
    if (parser.isSet(help)) {
        // Without an application object Qt cannot know the program's name.
        return {std::nullopt, 0,
                parser.helpText().replace(QStringLiteral("<executable_name>"),
                                          QStringLiteral("namecard-server"))};
    }
    if (parser.isSet(version)) {
        return {std::nullopt, 0, QStringLiteral("namecard-server %1\n").arg(NAMECARD_VERSION)};
    }
    if (!parser.positionalArguments().isEmpty()) {
        return usage(QStringLiteral("unexpected argument %1").arg(parser.positionalArguments()[0]));
    }
    ServerOptions options;
    if (!parseListen(parser.value(listen), options)) {
        return usage(QStringLiteral("--listen wants HOST:PORT, not %1").arg(parser.value(listen)));
    }
    options.threads = QThread::idealThreadCount();
    if (parser.isSet(threads) && !positive(parser.value(threads), options.threads)) {
        return usage(QStringLiteral("--threads wants a number from 1"));
    }
    options.avatarRoot = parser.value(avatarRoot).toStdString();
    options.publicUrl = parser.value(publicUrl).toStdString();
    options.urlKeyFile = parser.value(urlKey).toStdString();
    if (!positive(parser.value(maxAge), options.maxAgeSeconds, 0)) {
        return usage(QStringLiteral("--max-age wants a number of seconds"));
    }
    if (!positive(parser.value(maxUpload), options.maxUploadBytes) ||
        !positive(parser.value(maxBodyMemory), options.maxBodyMemoryBytes) ||
        !positive(parser.value(maxAvatarPixels), options.maxAvatarPixels) ||
        !positive(parser.value(maxConnections), options.maxConnections) ||
        !positive(parser.value(maxQueue), options.maxQueuedRenders) ||
        !positive(parser.value(uploadThreads), options.uploadThreads) ||
        !positive(parser.value(maxUploadQueue), options.maxQueuedUploads)) {
        return usage(
            QStringLiteral("--max-upload, --max-body-memory, --max-avatar-pixels, "
                           "--max-connections, --max-queue, --upload-threads and "
                           "--max-upload-queue want a number from 1"));
    }
    if (!milliseconds(parser.value(readTimeout), options.readTimeout) ||
        !milliseconds(parser.value(writeTimeout), options.writeTimeout) ||
        !milliseconds(parser.value(idleTimeout), options.idleTimeout)) {
        return usage(QStringLiteral("the timeouts want a number of seconds above 0"));
    }
    if (parser.value(png) == u"fast") {
        options.png = PngEncoding::Fast;
    } else if (parser.value(png) == u"small") {
        options.png = PngEncoding::Small;
    } else {
        return usage(QStringLiteral("--png wants fast or small"));
    }
    options.accessLog = !parser.isSet(quiet);
    return {options, 0, {}};
}

}  // namespace server
