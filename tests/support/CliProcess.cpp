/*
 * Starts a program as a child process with posix_spawn, with standard input read from /dev/null
 * and standard output and error written into two temporary files. It then waits for the child to
 * end and reads both files back into a CliRun. Each call owns its two temporary files, and
 * QTemporaryFile removes them when the call returns.
 */
#include "tests/support/CliProcess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryFile>
#include <vector>

extern char** environ;

namespace testsupport {

namespace {

// Rewinds before reading: the child wrote through a descriptor that shares this file's offset, and
// its writes left that offset at the end.
QByteArray readAll(QTemporaryFile& file) {
    file.seek(0);
    return file.readAll();
}

}  // namespace

CliRun runProgram(const QString& program, const QStringList& arguments, const QString& folder) {
    CliRun run;
    // Files, not pipes: nothing can block however much either stream holds.
    QTemporaryFile out;
    QTemporaryFile errors;
    if (!out.open() || !errors.open()) {
        return run;
    }
    // argv[0] is the program path in the file system's encoding, and each argument is in the local
    // 8-bit encoding.
    std::vector<QByteArray> words = {QFile::encodeName(program)};
    for (const QString& argument : arguments) {
        words.push_back(argument.toLocal8Bit());
    }
    // These pointers point into the buffers of `words`, so `words` must stay alive and unchanged
    // until posix_spawn has run.
    std::vector<char*> argv;
    for (QByteArray& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    // The file actions run in the child, in order, before the program starts: descriptors 0 to 2
    // are replaced, then the folder is changed.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptor 0 gets /dev/null, so a child that reads standard input sees end-of-file at once
    // instead of waiting on the test.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out.handle(), 1);
    posix_spawn_file_actions_adddup2(&actions, errors.handle(), 2);
    const QByteArray where = QFile::encodeName(folder);
    if (!folder.isEmpty()) {
        posix_spawn_file_actions_addchdir_np(&actions, where.constData());
    }
    pid_t pid = 0;
    // posix_spawn does not search PATH, so `program` must be a path. A nonzero result leaves
    // exitCode at -1 and both streams empty.
    const int started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) {
        return run;
    }
    int status = 0;
    // Retries only while the wait is interrupted by a signal.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal gets -1, the same value as one that never started.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = readAll(out);
    run.errors = readAll(errors);
    return run;
}

}  // namespace testsupport
