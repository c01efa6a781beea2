#include "toolkit/DesktopOpen.h"

#include <pwd.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <optional>

namespace toolkit {

namespace {

DesktopOpener& desktopOpener() {
    static DesktopOpener opener;
    return opener;
}

std::optional<QProcessEnvironment>& startEnvironment() {
    static std::optional<QProcessEnvironment> environment;
    return environment;
}

// A local file, inline data or a script is content, not an address of the web: the desktop
// would open a file of the user's, or run what a page wrote, in whatever program it picks.
bool neverHandedOut(const QString& address) {
    static const QStringList schemes = {QStringLiteral("file"), QStringLiteral("data"),
                                        QStringLiteral("javascript")};
    const QString scheme = QUrl(address.trimmed(), QUrl::TolerantMode).scheme().toLower();
    return schemes.contains(scheme);
}

QString findOnPath(const QString& program, const QProcessEnvironment& environment) {
    if (program.contains(QLatin1Char('/'))) {
        return QFileInfo(program).isExecutable() ? program : QString();
    }
    const QStringList path =
        environment.value(QStringLiteral("PATH")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    return QStandardPaths::findExecutable(program, path);
}

ProgramStarter& programStarter() {
    static ProgramStarter starter;
    return starter;
}

// Splits a command line into words the way a user writes one in BROWSER: blanks separate,
// double or single quotes group. No other shell syntax means anything.
QStringList splitCommandLine(const QString& line) {
    QStringList words;
    QString word;
    bool inWord = false;
    QChar quote;
    for (const QChar c : line) {
        if (!quote.isNull()) {
            if (c == quote) {
                quote = QChar();
            } else {
                word += c;
            }
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            inWord = true;
        } else if (c.isSpace()) {
            if (inWord) {
                words << word;
                word.clear();
                inWord = false;
            }
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) {
        words << word;
    }
    return words;
}

}  // namespace

bool openInBrowser(const QString& address) {
    if (address.isEmpty() || neverHandedOut(address)) {
        return false;
    }
    if (desktopOpener()) {
        return desktopOpener()(address);
    }
    // xdg-open ourselves rather than through Qt, which would start it with this process's
    // environment and working folder.
    const QUrl url(address, QUrl::TolerantMode);
    return startForDesktop(QStringLiteral("xdg-open"), {QString::fromLatin1(url.toEncoded())});
}

void rememberStartEnvironment() {
    if (!startEnvironment()) {
        startEnvironment() = QProcessEnvironment::systemEnvironment();
    }
}

QProcessEnvironment desktopEnvironment() {
    return startEnvironment() ? *startEnvironment() : QProcessEnvironment::systemEnvironment();
}

QString desktopWorkingFolder() {
    const QString home = desktopEnvironment().value(QStringLiteral("HOME"));
    if (!home.isEmpty() && QFileInfo(home).isDir()) {
        return home;
    }
    if (const passwd* user = ::getpwuid(::getuid());
        user && user->pw_dir && QFileInfo(QString::fromLocal8Bit(user->pw_dir)).isDir()) {
        return QString::fromLocal8Bit(user->pw_dir);
    }
    return QDir::rootPath();
}

bool startForDesktop(const QString& program, const QStringList& arguments) {
    const QProcessEnvironment environment = desktopEnvironment();
    const QString found = findOnPath(program, environment);
    if (found.isEmpty()) {
        return false;
    }
    QProcess process;
    process.setProgram(found);
    process.setArguments(arguments);
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(desktopWorkingFolder());
    return process.startDetached();
}

QList<QStringList> browserCommandsFor(const QString& browserVariable, const QString& address) {
    QList<QStringList> commands;
    for (const QString& entry : browserVariable.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        QStringList words = splitCommandLine(entry);
        if (words.isEmpty()) {
            continue;
        }
        bool substituted = false;
        for (QString& word : words) {
            if (word.contains(QLatin1String("%s"))) {
                word.replace(QLatin1String("%s"), address);
                substituted = true;
            }
        }
        if (!substituted) {
            words << address;
        }
        commands << words;
    }
    return commands;
}

bool openInBrowserWithFallback(const QString& address) {
    if (address.isEmpty() || neverHandedOut(address)) {
        return false;
    }
    if (openInBrowser(address)) {
        return true;
    }
    for (QStringList command : browserCommandsFor(qEnvironmentVariable("BROWSER"), address)) {
        const QString program = command.takeFirst();
        const bool started = programStarter() ? programStarter()(program, command)
                                              : startForDesktop(program, command);
        if (started) {
            return true;
        }
    }
    return false;
}

void setDesktopOpener(DesktopOpener opener) {
    desktopOpener() = std::move(opener);
}
void setProgramStarter(ProgramStarter starter) {
    programStarter() = std::move(starter);
}

}  // namespace toolkit
