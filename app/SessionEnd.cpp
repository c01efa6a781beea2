#include "app/SessionEnd.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>

namespace app {

namespace {

// The write end of the pipe from the signal handler to the event loop.
int signalPipeWriteFd = -1;

void onSessionEndSignal(int) {
    const int savedErrno = errno;
    const char byte = 1;
    // A full pipe already holds a request to close: one more adds nothing.
    (void)!::write(signalPipeWriteFd, &byte, 1);
    errno = savedErrno;
}

}  // namespace

void closeOnSessionEnd(std::function<void()> close) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    signalPipeWriteFd = ends[1];
    auto* notifier =
        new QSocketNotifier(ends[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier,
                     [readFd = ends[0], close = std::move(close)] {
                         char bytes[64];
                         while (::read(readFd, bytes, sizeof bytes) > 0) {
                         }
                         close();
                     });
    struct sigaction action {};
    action.sa_handler = onSessionEndSignal;
    ::sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        ::sigaction(signal, &action, nullptr);
    }
}

}  // namespace app
