/*
 * Points standard output and error at /dev/null for the object's lifetime, keeping close-on-exec
 * copies of the originals and restoring them on destruction; if either copy fails, nothing is
 * redirected and the destructor does nothing.
 */
#include "toolkit/web/EngineProcessOutput.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <initializer_list>

namespace toolkit {

EngineProcessOutputMuted::EngineProcessOutputMuted() {
    const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (nowhere < 0) {
        return;
    }
    // A minimum of 3 keeps each copy off descriptors 0 to 2.
    savedOutput_ = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    savedError_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (savedOutput_ >= 0 && savedError_ >= 0) {
        // Flushed first, so text already buffered still reaches the terminal.
        std::fflush(stdout);
        std::fflush(stderr);
        dup2(nowhere, STDOUT_FILENO);
        dup2(nowhere, STDERR_FILENO);
    } else {
        closeSaved();
    }
    close(nowhere);
}

EngineProcessOutputMuted::~EngineProcessOutputMuted() {
    // Both copies are -1 here only when the constructor redirected nothing.
    if (savedOutput_ < 0) {
        return;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(savedOutput_, STDOUT_FILENO);
    dup2(savedError_, STDERR_FILENO);
    closeSaved();
}

void EngineProcessOutputMuted::closeSaved() {
    for (int* saved : {&savedOutput_, &savedError_}) {
        if (*saved >= 0) {
            close(*saved);
            *saved = -1;
        }
    }
}

}  // namespace toolkit
