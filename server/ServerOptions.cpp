/*
 * Turns the program's arguments and environment into ServerOptions, or into an early exit with a
 * text to print. parseServerOptions declares every option on a QCommandLineParser, with defaults
 * taken from limits, and handles help, version, stray arguments and --health-check before it reads
 * any setting. Each setting is then looked up through Settings (command line, then NAMECARD_
 * variable, then default) and checked in turn. The first refused setting ends parsing through
 * usage, with exit status 2 and a message naming the flag or variable the admin used.
 */
#include "server/ServerOptions.h"

#include <QCommandLineParser>
#include <QProcessEnvironment>
#include <QThread>
#include <limits>
#include <optional>

namespace server {

namespace {

// Exit status for a bad command line or setting; help and version exit with 0 instead.
constexpr int exitUsage = 2;

// With no defaultValue the option has no default, so Settings hands back empty text marked as not
// given, which the caller treats as unset.
QCommandLineOption valueOption(const QString& name, const QString& description,
                               const QString& valueName, const QString& defaultValue = {}) {
    return QCommandLineOption(QStringList{name}, description, valueName, defaultValue);
}

// "HOST:PORT" or "[IPV6]:PORT".
bool parseListen(const QString& text, ServerOptions& options) {
    // The last colon separates the port, so "[::1]:8080" keeps the IPv6 colons in the host. Text
    // with no colon, or one that starts with a colon such as ":8080", is refused here.
    const qsizetype colon = text.lastIndexOf(u':');
    if (colon <= 0) {
        return false;
    }
    QString host = text.left(colon);
    if (host.startsWith(u'[') && host.endsWith(u']')) {
        // "[::1]" becomes "::1", and "[]" becomes empty, which is refused below.
        host = host.mid(1, host.size() - 2);
    }
    bool ok = false;
    // An empty port, as in "host:", fails toUInt. Port 0 is accepted and means any free port.
    const uint port = text.mid(colon + 1).toUInt(&ok);
    if (!ok || port > 65535 || host.isEmpty()) {
        return false;
    }
    options.host = host.toStdString();
    options.port = static_cast<unsigned short>(port);
    return true;
}

// Parses a whole number into `Number` and refuses anything below `lowest` or above Number's
// maximum. Callers pass 1 or 0 as `lowest`, so the number is never negative when it is cast for
// the upper check. For example, "0" fails with the default `lowest`, and "3000000000" fails for an
// int.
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

// Reads decimal seconds, more than 0 and at most one day, as milliseconds. "2.5" becomes 2500 ms,
// while "0.0004" truncates to 0 ms and is refused by the final check.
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

// Prints a millisecond default as decimal seconds, for example 2500 ms as "2.5", so the help shows
// a value that milliseconds reads back unchanged.
QString seconds(std::chrono::milliseconds value) {
    return QString::number(static_cast<double>(value.count()) / 1000.0);
}

// The text goes to stderr in main because the exit status is not 0.
ParsedOptions usage(const QString& message) {
    return {std::nullopt,
            exitUsage,
            QStringLiteral("namecard-server: %1\nTry 'namecard-server --help'.\n").arg(message),
            {}};
}

// A setting's text and where it came from, so that a message names what the admin wrote.
struct Setting {
    QString text;
    // Also the flag when the default is used, so a bad default would still name an option.
    QString source;  // "--threads" or "NAMECARD_THREADS"
    // False only when neither the command line nor the environment set it.
    bool given = false;
};

// The command line first, then the environment (an empty variable counts as unset, as an
// unfilled field of a container's settings does), then the option's default.
class Settings {
  public:
    // Keeps references, so the parser and environment must outlive this object; in
    // parseServerOptions both last for the whole call.
    Settings(const QCommandLineParser& parser, const QProcessEnvironment& environment)
        : parser_(parser), environment_(environment) {}

    Setting operator()(const QCommandLineOption& option, const QString& variable) const {
        // The last name gives the long form, for example "--threads" rather than a one-letter
        // alias.
        const QString flag = QStringLiteral("--") + option.names().constLast();
        if (parser_.isSet(option)) {
            return {parser_.value(option), flag, true};
        }
        const QString text = environment_.value(variable);
        if (!text.isEmpty()) {
            return {text, variable, true};
        }
        // value(0) gives an empty string when the option has no default.
        return {option.defaultValues().value(0), flag, false};
    }

    // A switch: set on the command line, or by the variable as 1, true or yes (0, false or no
    // leave it off). nullopt: the variable holds something else.
    std::optional<bool> isSet(const QCommandLineOption& option, const QString& variable) const {
        // A switch on the command line cannot be turned off by the variable.
        if (parser_.isSet(option)) {
            return true;
        }
        // Lowercased, so "TRUE" and "Yes" count; a value such as "on" gives nullopt.
        const QString text = environment_.value(variable).toLower();
        if (text.isEmpty() || text == u"0" || text == u"false" || text == u"no") {
            return false;
        }
        if (text == u"1" || text == u"true" || text == u"yes") {
            return true;
        }
        return std::nullopt;
    }

  private:
    const QCommandLineParser& parser_;
    const QProcessEnvironment& environment_;
};

QString variable(const char* name) {
    return QString::fromLatin1(name);
}

}  // namespace

// Returns options with exit code 0 on success. Otherwise options is empty and the result carries
// either a text with its exit code or a health-check URL.
ParsedOptions parseServerOptions(const QStringList& arguments,
                                 const QProcessEnvironment& environment) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Serves name cards over HTTP: GET /card.png and /card.bmp with the card's fields in the\n"
        "query, POST /card with a form that uploads the avatar, /healthz and /metrics.\n"
        "Each option with a value may be set in the environment instead, as NAMECARD_ and its\n"
        "name in capitals with _ for - (NAMECARD_LISTEN, NAMECARD_AVATAR_ROOT...; --url-key is\n"
        "NAMECARD_URL_KEY_FILE, --no-access-log NAMECARD_NO_ACCESS_LOG=1); an option wins."));
    // Answers to both -h and --help.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption version(QStringLiteral("version"),
                                     QStringLiteral("Show the version and exit."));
    const auto healthCheck = valueOption(
        "health-check",
        "Ask URL (http://HOST:PORT/PATH) instead of serving: exit 0 if it answers 200 within "
        "3 seconds, else 1.",
        "URL");
    const auto listen = valueOption("listen", "Address and port to listen on (port 0: any).",
                                    "HOST:PORT", "127.0.0.1:8080");
    // Has no default: an unset value leaves the thread count reported by Qt in place.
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
    parser.addOptions({help,           version,         healthCheck,    listen,      threads,
                       avatarRoot,     publicUrl,       urlKey,         maxAge,      maxUpload,
                       maxBodyMemory,  maxAvatarPixels, maxConnections, maxQueue,    uploadThreads,
                       maxUploadQueue, readTimeout,     writeTimeout,   idleTimeout, png,
                       quiet});
    // parse, unlike process, neither prints nor exits, so errors come back to the caller as a
    // usage result.
    if (!parser.parse(arguments)) {
        return usage(parser.errorText());
    }
    // Help is checked before version and before positional arguments, so "--help extra" still
    // prints help.
    if (parser.isSet(help)) {
        // Without an application object Qt cannot know the program's name.
        return {std::nullopt,
                0,
                parser.helpText().replace(QStringLiteral("<executable_name>"),
                                          QStringLiteral("namecard-server")),
                {}};
    }
    if (parser.isSet(version)) {
        return {std::nullopt, 0, QStringLiteral("namecard-server %1\n").arg(NAMECARD_VERSION), {}};
    }
    // parse takes the first argument as the program's name, so only real extra words land here.
    if (!parser.positionalArguments().isEmpty()) {
        return usage(QStringLiteral("unexpected argument %1").arg(parser.positionalArguments()[0]));
    }
    // The probe returns before any setting is checked, so a malformed NAMECARD_ value cannot fail
    // it.
    if (parser.isSet(healthCheck)) {
        // A probe in the server's own container: the service's settings are its, not ours.
        return {std::nullopt, 0, {}, parser.value(healthCheck).toStdString()};
    }

    const Settings setting(parser, environment);
    ServerOptions options;
    const Setting listenAt = setting(listen, variable("NAMECARD_LISTEN"));
    if (!parseListen(listenAt.text, options)) {
        return usage(
            QStringLiteral("%1 wants HOST:PORT, not %2").arg(listenAt.source, listenAt.text));
    }
    // This value stays unless threads is given; empty text would fail positive.
    options.threads = QThread::idealThreadCount();
    const Setting threadCount = setting(threads, variable("NAMECARD_THREADS"));
    if (threadCount.given && !positive(threadCount.text, options.threads)) {
        return usage(QStringLiteral("%1 wants a number from 1").arg(threadCount.source));
    }
    // These three stay empty when unset, which ServerOptions reads as no avatar folder, no public
    // URL and no signing.
    options.avatarRoot = setting(avatarRoot, variable("NAMECARD_AVATAR_ROOT")).text.toStdString();
    options.publicUrl = setting(publicUrl, variable("NAMECARD_PUBLIC_URL")).text.toStdString();
    options.urlKeyFile = setting(urlKey, variable("NAMECARD_URL_KEY_FILE")).text.toStdString();
    const Setting age = setting(maxAge, variable("NAMECARD_MAX_AGE"));
    // A lowest of 0 lets max-age be 0.
    if (!positive(age.text, options.maxAgeSeconds, 0)) {
        return usage(QStringLiteral("%1 wants a number of seconds").arg(age.source));
    }
    // Takes `auto&` so one check fills size_t, int and uint64 fields alike, each bounded by its
    // own type's maximum.
    const auto countFromOne = [&](const QCommandLineOption& option, const char* name,
                                  auto& value) -> std::optional<ParsedOptions> {
        const Setting given = setting(option, variable(name));
        if (!positive(given.text, value)) {
            return usage(QStringLiteral("%1 wants a number from 1").arg(given.source));
        }
        return std::nullopt;
    };
    // Every check in the braced list runs, left to right, before the loop. Each one writes its
    // field, and the loop then reports the first refusal in that order.
    for (auto refused :
         {countFromOne(maxUpload, "NAMECARD_MAX_UPLOAD", options.maxUploadBytes),
          countFromOne(maxBodyMemory, "NAMECARD_MAX_BODY_MEMORY", options.maxBodyMemoryBytes),
          countFromOne(maxAvatarPixels, "NAMECARD_MAX_AVATAR_PIXELS", options.maxAvatarPixels),
          countFromOne(maxConnections, "NAMECARD_MAX_CONNECTIONS", options.maxConnections),
          countFromOne(maxQueue, "NAMECARD_MAX_QUEUE", options.maxQueuedRenders),
          countFromOne(uploadThreads, "NAMECARD_UPLOAD_THREADS", options.uploadThreads),
          countFromOne(maxUploadQueue, "NAMECARD_MAX_UPLOAD_QUEUE", options.maxQueuedUploads)}) {
        if (refused) {
            return *refused;
        }
    }
    const auto timeout = [&](const QCommandLineOption& option, const char* name,
                             std::chrono::milliseconds& value) -> std::optional<ParsedOptions> {
        const Setting given = setting(option, variable(name));
        if (!milliseconds(given.text, value)) {
            return usage(QStringLiteral("%1 wants a number of seconds above 0").arg(given.source));
        }
        return std::nullopt;
    };
    // Same pattern as the counts: all three are parsed, and the first refusal is returned.
    for (auto refused : {timeout(readTimeout, "NAMECARD_READ_TIMEOUT", options.readTimeout),
                         timeout(writeTimeout, "NAMECARD_WRITE_TIMEOUT", options.writeTimeout),
                         timeout(idleTimeout, "NAMECARD_IDLE_TIMEOUT", options.idleTimeout)}) {
        if (refused) {
            return *refused;
        }
    }
    const Setting encoding = setting(png, variable("NAMECARD_PNG"));
    // The match is case-sensitive, so "Fast" is refused.
    if (encoding.text == u"fast") {
        options.png = PngEncoding::Fast;
    } else if (encoding.text == u"small") {
        options.png = PngEncoding::Small;
    } else {
        return usage(QStringLiteral("%1 wants fast or small").arg(encoding.source));
    }
    const std::optional<bool> noAccessLog =
        setting.isSet(quiet, variable("NAMECARD_NO_ACCESS_LOG"));
    // Only the variable can give nullopt, so the message names it rather than the flag.
    if (!noAccessLog) {
        return usage(QStringLiteral("NAMECARD_NO_ACCESS_LOG wants 1 or 0"));
    }
    // The switch turns logging off, so its value is inverted.
    options.accessLog = !*noAccessLog;
    return {options, 0, {}, {}};
}

}  // namespace server
