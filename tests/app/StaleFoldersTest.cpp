// The private folders a killed run left behind, removed at the next start; everything else in
// the same place stays as it is.
#include "app/StaleFolders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <ostream>

#include "app/PrivateHome.h"

namespace {

// Uses lstat, so a symbolic link counts as existing by itself, whatever it points to; a removed
// folder reports false, and a link left in place reports true even if its target is gone.
bool exists(const QByteArray& path) {
    struct stat status {};
    return ::lstat(path.constData(), &status) == 0;
}

void makeFile(const QByteArray& path) {
    // O_EXCL makes the call fail on an existing path, so two helpers writing the same name stop
    // here. A failed ASSERT in this void helper returns from the helper only, and the test goes
    // on.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0) << path.constData();
    ::close(fd);
}

// A private folder as a run makes it: its lock, and a home of links to the user's entries.
void makePrivateFolder(const QByteArray& folder, const QByteArray& userHome) {
    // The folder is made 0700 first, then its home is filled with links into the user's home, so a
    // sweep that followed links would reach the user's files.
    ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
    ASSERT_TRUE(app::makeLinkedHome(userHome, folder + "/home"));
}

void makeOld(const QByteArray& path) {
    // Both access and modification times are set to the epoch (0 s, 0 ns). AT_SYMLINK_NOFOLLOW
    // stamps the entry itself, even when it is a link.
    const timespec times[2] = {{0, 0}, {0, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

class StaleFoldersTest : public ::testing::Test {
  protected:
    // The user's home is a second temporary folder outside the swept base, so only links can lead
    // a sweep into it. Documents/letter.txt and notes.txt are what each test checks afterwards.
    void SetUp() override {
        ASSERT_TRUE(base_.isValid());
        ASSERT_TRUE(userHome_.isValid());
        home_ = QFile::encodeName(userHome_.path());
        ASSERT_EQ(::mkdir((home_ + "/Documents").constData(), 0700), 0);
        makeFile(home_ + "/Documents/letter.txt");
        makeFile(home_ + "/notes.txt");
    }
    QByteArray at(const char* name) const { return QFile::encodeName(base_.path()) + '/' + name; }
    // Safe to call more than once; the killed-run test sweeps before and after releasing the lock.
    void sweep() const { app::removeStalePrivateFolders(QFile::encodeName(base_.path())); }

    QTemporaryDir base_;
    QTemporaryDir userHome_;
    QByteArray home_;
};

TEST_F(StaleFoldersTest, AKilledRunsFolderGoesWithoutFollowingItsLinks) {
    const QByteArray folder = at("namecard-Ab3dE9");
    makePrivateFolder(folder, home_);
    // A descriptor of 0 or more means the folder is held, as a running program holds it; the first
    // sweep must leave it.
    const int lock = app::holdPrivateFolder(folder);
    ASSERT_GE(lock, 0);
    ASSERT_TRUE(exists(folder + "/home/Documents"));
    sweep();
    EXPECT_TRUE(exists(folder)) << "a live run's folder was removed";
    ::close(lock);  // as the kernel does when the run is killed
    // With the lock closed, the same folder now counts as left behind and goes.
    sweep();
    EXPECT_FALSE(exists(folder));
    // The folder's home held links to these files, so their survival shows the links were removed
    // without being followed.
    EXPECT_TRUE(exists(home_ + "/Documents/letter.txt"));
    EXPECT_TRUE(exists(home_ + "/notes.txt"));
}

struct LeftAloneCase {
    const char* what;
    const char* name;
    // Makes the entry `name` at `path`, with `home` the user's home folder.
    void (*make)(const QByteArray& path, const QByteArray& home);
};

// Test names in CTest show the case, not its bytes.
void PrintTo(const LeftAloneCase& c, std::ostream* os) {
    *os << c.what;
}

// Reuses StaleFoldersTest::SetUp, so every case gets a fresh base and the same user files.
class LeftAloneTest : public StaleFoldersTest,
                      public ::testing::WithParamInterface<LeftAloneCase> {};

TEST_P(LeftAloneTest, Stays) {
    const LeftAloneCase& c = GetParam();
    const QByteArray path = at(c.name);
    c.make(path, home_);
    sweep();
    EXPECT_TRUE(exists(path)) << c.what;
    // Also checked for the link case, whose target is the user's home itself.
    EXPECT_TRUE(exists(home_ + "/Documents/letter.txt")) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LeftAloneTest,
    ::testing::Values(LeftAloneCase{"a folder being made, not locked yet", "namecard-new123",
                                    [](const QByteArray& path, const QByteArray&) {
                                        // A bare folder with no home and no lock, and a current
                                        // timestamp.
                                        ASSERT_EQ(::mkdir(path.constData(), 0700), 0);
                                    }},
                      LeftAloneCase{"another program's folder", "namecardx-Ab3dE9",
                                    [](const QByteArray& path, const QByteArray& home) {
                                        makePrivateFolder(path, home);
                                        makeFile(path + "/lock");
                                    }},
                      LeftAloneCase{"a longer name", "namecard-Ab3dE9x",
                                    [](const QByteArray& path, const QByteArray& home) {
                                        // One character longer than the six after the dash used by
                                        // the removed folders.
                                        makePrivateFolder(path, home);
                                        makeFile(path + "/lock");
                                    }},
                      LeftAloneCase{"a link named like a folder", "namecard-link12",
                                    [](const QByteArray& path, const QByteArray& home) {
                                        // The link points at the whole user's home; exists checks
                                        // the link, and the letter check checks what it points to.
                                        ASSERT_EQ(::symlink(home.constData(), path.constData()), 0);
                                    }},
                      LeftAloneCase{
                          "a file named like a folder", "namecard-file12",
                          [](const QByteArray& path, const QByteArray&) { makeFile(path); }}),
    [](const auto& info) { return std::to_string(info.index); });

TEST_F(StaleFoldersTest, AnOldFolderWithoutLockGoes) {
    // Left by a run killed between making its folder and locking it, or by an older version.
    const QByteArray folder = at("namecard-old123");
    makePrivateFolder(folder, home_);
    // Stamped only after makePrivateFolder, because making home inside the folder updates the
    // folder's own modification time.
    makeOld(folder);
    sweep();
    EXPECT_FALSE(exists(folder));
    EXPECT_TRUE(exists(home_ + "/Documents/letter.txt"));
}

TEST_F(StaleFoldersTest, ALinkToAFolderIsRemovedAsALink) {
    const QByteArray folder = at("namecard-Lnk123");
    makePrivateFolder(folder, home_);
    ASSERT_EQ(::symlink((home_ + "/Documents").constData(), (folder + "/documents").constData()),
              0);
    // A plain lock file that no one holds, so the folder counts as left behind although it is not
    // old.
    makeFile(folder + "/lock");
    sweep();
    EXPECT_FALSE(exists(folder));
    EXPECT_TRUE(exists(home_ + "/Documents/letter.txt"));
}

TEST_F(StaleFoldersTest, AnotherUsersFolderStays) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can give a folder to another user";
    }
    const QByteArray folder = at("namecard-Oth123");
    makePrivateFolder(folder, home_);
    makeFile(folder + "/lock");
    makeOld(folder);
    // Any user id other than the current one will do; 65533 is taken only when the current id is
    // 65534.
    const uid_t other = ::getuid() == 65534 ? 65533 : 65534;
    ASSERT_EQ(::lchown(folder.constData(), other, other), 0);
    sweep();
    // The lock file goes with its folder, so its presence shows the folder was left whole.
    EXPECT_TRUE(exists(folder + "/lock"));
}

TEST(PrivateFolderLockTest, IsTakenOncePerFolder) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QByteArray path = QFile::encodeName(folder.path());
    const int first = app::holdPrivateFolder(path);
    ASSERT_GE(first, 0);
    // A second hold on a folder that is already held fails.
    EXPECT_LT(app::holdPrivateFolder(path), 0);
    // Close-on-exec keeps programs started by this one from inheriting the descriptor and so
    // holding the folder.
    EXPECT_TRUE(::fcntl(first, F_GETFD) & FD_CLOEXEC);
    ::close(first);
}

}  // namespace
