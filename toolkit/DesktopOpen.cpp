#include "toolkit/DesktopOpen.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include <QDir>
#include <QFile>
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

QString findOnPath(const QString& program, const QProcessEnvironment& environment) {
    if (program.contains(QLatin1Char('/'))) {
        return QFileInfo(program).isExecutable() ? program : QString();
    }
    const QStringList path =
        environment.value(QStringLiteral("PATH")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    return QStandardPaths::findExecutable(program, path);
}

// Closes every descriptor from `first` up, in a child between fork and exec (async-signal-safe
// calls only).
void closeDescriptorsFrom(unsigned first) {
#ifdef SYS_close_range
    if (::syscall(SYS_close_range, first, ~0U, 0U) == 0) {
        return;
    }
#endif
    // Kernels before 5.9 have no close_range: close up to the descriptor limit instead.
    rlimit limit{};
    const rlim_t last = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                            ? limit.rlim_cur
                            : rlim_t{65536};
    for (rlim_t fd = first; fd < last; ++fd) {
        ::close(static_cast<int>(fd));
    }
}

// Byte strings for execve, made before fork: the child may not allocate.
class ExecArguments {
  public:
    explicit ExecArguments(const QStringList& words) {
        for (const QString& word : words) {
            bytes_.push_back(QFile::encodeName(word));
        }
        for (const QByteArray& word : bytes_) {
            pointers_.push_back(word.constData());
        }
        pointers_.push_back(nullptr);
    }
    char* const* data() const { return const_cast<char* const*>(pointers_.data()); }

  private:
    std::vector<QByteArray> bytes_;
    std::vector<const char*> pointers_;
};

// Starts `program` in a grandchild that init adopts, so that it outlives us and leaves no
// zombie. QProcess::startDetached would do the same, but Qt 6.4 runs no child modifier there,
// and the descriptors must be closed between fork and exec. True when exec succeeded: the
// grandchild reports a failed exec's errno over a close-on-exec pipe, which a successful exec
// closes without a word.
bool startDetachedWithoutOurDescriptors(const QString& program, const QStringList& arguments,
                                        const QProcessEnvironment& environment,
                                        const QString& workingFolder) {
    const ExecArguments argv(QStringList{program} + arguments);
    const ExecArguments envp(environment.toStringList());
    const QByteArray path = QFile::encodeName(program);
    const QByteArray folder = QFile::encodeName(workingFolder);
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        return false;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        const pid_t grandchild = ::fork();
        if (grandchild == 0) {
            // The program holds descriptors without close-on-exec (Chromium's sockets and
            // shared memory, pipes, inotify): the started program would keep them open and
            // pass them on to all it starts. It gets the standard streams only; the report
            // pipe moves to 3, just above them, and closes on exec.
            constexpr int reportFd = 3;
            if (report[1] != reportFd && ::dup3(report[1], reportFd, O_CLOEXEC) < 0) {
                ::_exit(127);
            }
            closeDescriptorsFrom(reportFd + 1);
            // A signal ignored or blocked here would stay so in the started program.
            sigset_t none;
            ::sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            ::signal(SIGPIPE, SIG_DFL);
            if (::chdir(folder.constData()) == 0) {
                ::execve(path.constData(), argv.data(), envp.data());
            }
            const int error = errno;
            (void)!::write(reportFd, &error, sizeof error);
            ::_exit(127);
        }
        ::_exit(grandchild > 0 ? 0 : 1);
    }
    ::close(report[1]);
    if (child < 0) {
        ::close(report[0]);
        return false;
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t got;
    while ((got = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    return got == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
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

// A local file, inline data or a script is content, not an address of the web: the desktop
// would open a file of the user's, or run what a page wrote, in whatever program it picks.
// about: pages are the browser's own, with nothing for another program to show.
bool neverHandedOut(const QString& address) {
    static const QStringList schemes = {QStringLiteral("file"), QStringLiteral("data"),
                                        QStringLiteral("javascript"), QStringLiteral("about")};
    const QString scheme = QUrl(address.trimmed(), QUrl::TolerantMode).scheme().toLower();
    return schemes.contains(scheme);
}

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
    return startDetachedWithoutOurDescriptors(found, arguments, environment,
                                              desktopWorkingFolder());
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
