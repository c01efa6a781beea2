#include "tests/support/CliInProcess.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryFile>
#include <cstdio>
#include <memory>

#include "cli/CommandLineProgram.h"

namespace testsupport {

namespace {

// One QGuiApplication for the whole test program, made as namecard-cli makes its own.
class CliApplication : public testing::Environment {
  public:
    void SetUp() override {
        app_ = std::make_unique<QGuiApplication>(argc_, argv_);
        cli::prepareApplication(QStringLiteral(NAMECARD_VERSION));
    }
    void TearDown() override { app_.reset(); }

  private:
    char program_[13] = "namecard-cli";
    char platformOption_[10] = "-platform";
    char platform_[10] = "offscreen";
    int argc_ = 3;
    char* argv_[4] = {program_, platformOption_, platform_, nullptr};
    std::unique_ptr<QGuiApplication> app_;
};

[[maybe_unused]] testing::Environment* const application =
    testing::AddGlobalTestEnvironment(new CliApplication);

// Points file descriptor `fd` at `file` until destroyed; the stdio buffer is flushed on both
// sides of the change so that nothing lands on the wrong side.
class Redirect {
  public:
    Redirect(std::FILE* stream, QTemporaryFile& file)
        : stream_(stream), fd_(::fileno(stream)), saved_(::dup(fd_)) {
        std::fflush(stream_);
        ::dup2(file.handle(), fd_);
    }
    ~Redirect() {
        std::fflush(stream_);
        ::dup2(saved_, fd_);
        ::close(saved_);
    }
    Redirect(const Redirect&) = delete;
    Redirect& operator=(const Redirect&) = delete;

  private:
    std::FILE* stream_;
    int fd_;
    int saved_;
};

QByteArray readAll(QTemporaryFile& file) {
    file.seek(0);
    return file.readAll();
}

}  // namespace

CliRun runCliInProcess(const QStringList& arguments, const QString& folder) {
    CliRun run;
    QTemporaryFile out;
    QTemporaryFile errors;
    if (!out.open() || !errors.open()) {
        return run;
    }
    const QString before = QDir::currentPath();
    if (!folder.isEmpty() && !QDir::setCurrent(folder)) {
        return run;
    }
    {
        const Redirect outRedirect(stdout, out);
        const Redirect errorRedirect(stderr, errors);
        run.exitCode = cli::runCommandLine(arguments);
    }
    QDir::setCurrent(before);
    run.out = readAll(out);
    run.errors = readAll(errors);
    return run;
}

}  // namespace testsupport
