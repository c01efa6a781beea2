// What a program started for the desktop inherits: its three standard streams and nothing of
// ours. The files, pipes and sockets the program holds open (Chromium's among them) would
// otherwise stay open in the user's browser, and keep alive whatever waits for them to close.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <vector>

#include "tests/support/QtPrinters.h"
#include "toolkit/DesktopOpen.h"

namespace {

// Descriptors opened the plain way, without close-on-exec, as libraries often do.
class InheritableDescriptors {
  public:
    InheritableDescriptors() {
        for (int i = 0; i < 3; ++i) {
            fds_.push_back(::open("/dev/null", O_RDONLY));
        }
        int pipeEnds[2];
        if (::pipe(pipeEnds) == 0) {
            fds_.push_back(pipeEnds[0]);
            fds_.push_back(pipeEnds[1]);
        }
    }
    ~InheritableDescriptors() {
        for (const int fd : fds_) {
            ::close(fd);
        }
    }
    InheritableDescriptors(const InheritableDescriptors&) = delete;
    InheritableDescriptors& operator=(const InheritableDescriptors&) = delete;
    const std::vector<int>& fds() const { return fds_; }

  private:
    std::vector<int> fds_;
};

void writeScript(const QString& path, const QByteArray& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST(DesktopOpenFdsTest, TheOpenerInheritsOnlyTheStandardStreams) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString listing = dir.filePath(QStringLiteral("fds"));
    // ls lists its own descriptors; the one it opens to read the folder is the lowest free
    // number, 3 when nothing else was inherited.
    writeScript(dir.filePath(QStringLiteral("xdg-open")),
                "#!/bin/sh\nls /proc/self/fd > \"" + listing.toUtf8() + ".tmp\"\nmv \"" +
                    listing.toUtf8() + ".tmp\" \"" + listing.toUtf8() + "\"\n");
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(dir.path()) + ":" + path);
    toolkit::setDesktopOpener({});

    const InheritableDescriptors held;
    ASSERT_EQ(held.fds().size(), 5U);
    for (const int fd : held.fds()) {
        ASSERT_GE(fd, 3);
        ASSERT_EQ(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    }
    const bool opened = toolkit::openInBrowser(QStringLiteral("https://example.org/"));
    qputenv("PATH", path);
    ASSERT_TRUE(opened);

    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(listing); }, 10000));
    QFile seen(listing);
    ASSERT_TRUE(seen.open(QIODevice::ReadOnly));
    const QStringList fds =
        QString::fromLatin1(seen.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(fds, (QStringList{"0", "1", "2", "3"}));
}

}  // namespace
