// The program's own home folder: links to the user's entries but Chromium's certificate
// database, made from whatever names the folder holds, and HOME left alone when it cannot be.
#include "app/PrivateHome.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <optional>
#include <set>
#include <string>

#include "tests/support/ReadOnlyFolder.h"

namespace {

using Names = std::set<std::string>;

// Joins as bytes, so names that are not UTF-8 pass through unchanged.
QByteArray joined(const QByteArray& folder, const std::string& name) {
    return folder + '/' + QByteArray::fromStdString(name);
}

// The entries of a folder as the file system names them: bytes.
Names entriesOf(const QByteArray& folder) {
    // A folder that cannot be opened gives an empty set, as an empty one does; a set also makes
    // readdir's order irrelevant.
    Names names;
    DIR* dir = ::opendir(folder.constData());
    if (!dir) {
        return names;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.insert(name);
        }
    }
    ::closedir(dir);
    return names;
}

bool exists(const QByteArray& path) {
    struct stat status {};
    // lstat does not follow links, so a dangling link or the link itself counts as existing.
    return ::lstat(path.constData(), &status) == 0;
}

std::optional<QByteArray> linkTarget(const QByteArray& path) {
    char buffer[4096];
    const ssize_t size = ::readlink(path.constData(), buffer, sizeof buffer);
    if (size < 0) {
        return std::nullopt;
    }
    return QByteArray(buffer, size);
}

// By bytes, not through QFile: Qt cannot spell every name a file system allows.
bool writeFile(const QByteArray& path, const QByteArray& bytes) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    // A short write counts as failure, and so does a failed close.
    const bool written = ::write(fd, bytes.constData(), bytes.size()) == bytes.size();
    return ::close(fd) == 0 && written;
}

QByteArray readFile(const QByteArray& path) {
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // A marker that no expected content equals, so a failed read cannot pass for a match; a
        // single read of up to 4096 bytes covers these small files.
        return "(unreadable)";
    }
    char buffer[4096];
    const ssize_t size = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    return size < 0 ? QByteArray("(unreadable)") : QByteArray(buffer, size);
}

// HOME as it is now, put back at the end of the scope.
class SavedHome {
  public:
    // Captures HOME at construction; the destructor puts back that value, or unsets HOME if it was
    // unset.
    SavedHome() {
        if (const char* value = ::getenv("HOME")) {
            value_ = QByteArray(value);
        }
    }
    ~SavedHome() {
        if (value_) {
            ::setenv("HOME", value_->constData(), 1);
        } else {
            ::unsetenv("HOME");
        }
    }
    // Copies are deleted so the value is restored once.
    SavedHome(const SavedHome&) = delete;
    SavedHome& operator=(const SavedHome&) = delete;

  private:
    std::optional<QByteArray> value_;
};

// Unset gives nullopt, kept apart from an empty HOME, which the "empty" case needs.
std::optional<QByteArray> homeVariable() {
    const char* value = ::getenv("HOME");
    return value ? std::optional<QByteArray>(QByteArray(value)) : std::nullopt;
}

class PrivateHomeTest : public ::testing::Test {
  protected:
    // Each test gets a fresh temporary root with home made and private-home not made, so the code
    // under test must create it.
    void SetUp() override {
        ASSERT_TRUE(root_.isValid());
        rootPath_ = QFile::encodeName(root_.path());
        home_ = rootPath_ + "/home";
        place_ = rootPath_ + "/private-home";
        ASSERT_EQ(::mkdir(home_.constData(), 0755), 0);
    }

    QTemporaryDir root_;
    QByteArray rootPath_;
    QByteArray home_;
    QByteArray place_;
};

TEST_F(PrivateHomeTest, LinksEveryEntryButTheCertificateDatabaseWhateverItsName) {
    enum class Kind { File, Folder, DanglingLink };
    struct Entry {
        const char* name;
        Kind kind;
        bool linked;
    };
    // Only ".pki" itself is left out; ".pkix" and "pki" are near misses that must still be linked,
    // beside a dangling link, names with odd bytes or a newline, and a folder named like the home
    // itself.
    const Entry entries[] = {
        {".profile", Kind::File, true},
        {".config", Kind::Folder, true},
        {".pki", Kind::Folder, false},
        {".pkix", Kind::File, true},
        {"pki", Kind::Folder, true},
        {".Xauthority", Kind::File, true},
        {"gone", Kind::DanglingLink, true},
        {"名片", Kind::File, true},
        {"not \xff\xfe UTF-8", Kind::File, true},
        {"two\nlines", Kind::Folder, true},
        {"home", Kind::Folder, true},
    };
    Names expected;
    for (const Entry& entry : entries) {
        const QByteArray path = joined(home_, entry.name);
        switch (entry.kind) {
            case Kind::File:
                // Each file holds its own path, so reading through a link shows which file it
                // reached.
                ASSERT_TRUE(writeFile(path, path)) << entry.name;
                break;
            case Kind::Folder:
                ASSERT_EQ(::mkdir(path.constData(), 0755), 0) << entry.name;
                ASSERT_TRUE(writeFile(path + "/inside", path)) << entry.name;
                break;
            case Kind::DanglingLink:
                ASSERT_EQ(::symlink("/nonexistent/target", path.constData()), 0);
                break;
        }
        if (entry.linked) {
            expected.insert(entry.name);
        }
    }
    // Taken before anything runs, to prove the removal leaves the user's home as it was.
    const Names before = entriesOf(home_);

    ASSERT_TRUE(app::makeLinkedHome(home_, place_));
    // Exactly the linked names appear: no certificate database and nothing extra.
    EXPECT_EQ(entriesOf(place_), expected);
    for (const Entry& entry : entries) {
        SCOPED_TRACE(entry.name);
        const QByteArray link = joined(place_, entry.name);
        if (!entry.linked) {
            EXPECT_FALSE(exists(link));
            continue;
        }
        // Each link holds the absolute path of the same name in home_.
        EXPECT_EQ(linkTarget(link), joined(home_, entry.name));
        if (entry.kind == Kind::File) {
            EXPECT_EQ(readFile(link), joined(home_, entry.name));
        } else if (entry.kind == Kind::Folder) {
            EXPECT_EQ(readFile(link + "/inside"), joined(home_, entry.name));
        }
    }

    // What the browser makes goes with the rest; the user's entries stay as they were.
    ASSERT_EQ(::mkdir((place_ + "/.pki").constData(), 0700), 0);
    ASSERT_TRUE(writeFile(place_ + "/.pki/cert9.db", "db"));
    app::removePrivateHome(place_);
    EXPECT_FALSE(exists(place_));
    // Removal takes the links without following them: the user's entries and their contents
    // survive.
    EXPECT_EQ(entriesOf(home_), before);
    EXPECT_FALSE(exists(home_ + "/.pki/cert9.db"));
    for (const Entry& entry : entries) {
        if (entry.kind == Kind::Folder) {
            EXPECT_EQ(readFile(joined(home_, entry.name) + "/inside"), joined(home_, entry.name))
                << entry.name;
        }
    }
}

TEST_F(PrivateHomeTest, PointsHomeAtTheLinkedHomeOnlyWhenHomeNamesAFolder) {
    // A .profile lets each used case show a working link.
    ASSERT_TRUE(writeFile(home_ + "/.profile", "profile"));
    ASSERT_TRUE(writeFile(rootPath_ + "/a-file", "file"));
    ASSERT_EQ(::mkdir((rootPath_ + "/taken").constData(), 0755), 0);
    ASSERT_TRUE(writeFile(rootPath_ + "/taken/mine", "mine"));
    ASSERT_EQ(::mkdir((rootPath_ + "/read-only").constData(), 0755), 0);
    testsupport::ReadOnlyFolder readOnly(QFile::decodeName(rootPath_ + "/read-only"));
    // When make() fails, the case that needs the read-only folder is skipped below.
    const bool haveReadOnly = readOnly.make();

    struct Case {
        const char* name;
        std::optional<QByteArray> home;  // nothing: unset
        QByteArray place;
        bool used;
    };
    // Only an absolute path naming a folder, with or without a trailing slash, is used; a taken
    // place or one that cannot be created leaves HOME as it was.
    const Case cases[] = {
        {"a folder", home_, place_, true},
        {"a folder, named with a slash at the end", home_ + "/", place_, true},
        {"unset", std::nullopt, place_, false},
        {"empty", QByteArray(""), place_, false},
        {"relative", QByteArray("."), place_, false},
        {"missing", rootPath_ + "/nobody-lives-here", place_, false},
        {"a file", rootPath_ + "/a-file", place_, false},
        {"the place is taken", home_, rootPath_ + "/taken", false},
        {"the place cannot be made", home_, rootPath_ + "/read-only/home", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.place.contains("read-only") && !haveReadOnly) {
            continue;  // no read-only folder to be had here
        }
        // Inside the loop, so HOME is put back before the next case sets it.
        const SavedHome saved;
        if (c.home) {
            ::setenv("HOME", c.home->constData(), 1);
        } else {
            ::unsetenv("HOME");
        }
        // Snapshot of the place, to show a refused case leaves it as found.
        const Names placeBefore = entriesOf(c.place);

        EXPECT_EQ(app::usePrivateHome(c.place), c.used);
        if (c.used) {
            EXPECT_EQ(homeVariable(), c.place);
            EXPECT_EQ(linkTarget(c.place + "/.profile"), home_ + "/.profile");
            EXPECT_EQ(readFile(c.place + "/.profile"), "profile");
            // Removed so the next case using place_ starts without it.
            app::removePrivateHome(c.place);
        } else {
            EXPECT_EQ(homeVariable(), c.home);
            EXPECT_EQ(entriesOf(c.place), placeBefore);  // a place not made here is not touched
        }
        // In every case the user's own .profile is untouched.
        EXPECT_EQ(readFile(home_ + "/.profile"), "profile");
    }
    // The taken folder's own file survives the refused attempt.
    EXPECT_EQ(readFile(rootPath_ + "/taken/mine"), "mine");
}

// A home the user may enter but not list (as another user's can be): no links can be made,
// so HOME stays and nothing is left of the attempt. Run in a child process, as an ordinary
// user when the test runs as root (root lists any folder).
TEST_F(PrivateHomeTest, AHomeThatCannotBeListedIsLeftAlone) {
    ASSERT_TRUE(writeFile(home_ + "/.profile", "profile"));
    // The child, whatever its user, must be able to pass through the root to reach home.
    ASSERT_EQ(::chmod(rootPath_.constData(), 0755), 0);
    // Execute without read for everyone: the folder can be entered but not listed.
    ASSERT_EQ(::chmod(home_.constData(), 0311), 0);
    const QByteArray places = rootPath_ + "/places";
    ASSERT_EQ(::mkdir(places.constData(), 0777), 0);
    // chmod again because mkdir applies the umask; the child must be able to create the place
    // whatever its user.
    ASSERT_EQ(::chmod(places.constData(), 0777), 0);
    const QByteArray place = places + "/home";

    // A child process keeps setuid and setenv away from the test process.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Drops to 65534 only when running as root; failing to drop exits with 10.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            ::_exit(10);
        }
        ::setenv("HOME", home_.constData(), 1);
        // _exit skips the test framework's teardown in the child; each outcome is told by an exit
        // code alone.
        if (app::usePrivateHome(place)) {
            ::_exit(11);
        }
        const char* after = ::getenv("HOME");
        ::_exit(after && home_ == after ? (exists(place) ? 13 : 0) : 12);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::chmod(home_.constData(), 0755);
    // home_ got its permissions back just above, before any assertion can return, so the temporary
    // root can be removed.
    ASSERT_TRUE(WIFEXITED(status));
    // Each code is checked on its own so the failure message names what went wrong.
    EXPECT_NE(WEXITSTATUS(status), 10) << "could not become an ordinary user";
    EXPECT_NE(WEXITSTATUS(status), 11) << "HOME was pointed at a home without links";
    EXPECT_NE(WEXITSTATUS(status), 12) << "HOME changed";
    EXPECT_NE(WEXITSTATUS(status), 13) << "the attempt's folder was left";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
