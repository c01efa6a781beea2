// Writing the card file: what a user finds afterwards in the folder, for new files, replaced
// files, files that must keep their inode and owner, special files, and failures that must
// leave an existing file as it was.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <future>
#include <string>
#include <string_view>

#include "files/WriteFile.h"
#include "tests/support/QtPrinters.h"

namespace {

using files::WriteProblem;
using files::WriteResult;

// A path as the file system takes it, which is how the writer is given it.
std::string nativePath(const QString& path) {
    // encodeName turns Qt's text into the byte encoding the file system calls take.
    return QFile::encodeName(path).toStdString();
}

// The view points into `bytes` without copying, so it is only good while that array lives; here
// the case's own array outlives every write.
std::string_view bytesOf(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

// A file that cannot be opened reads as a marker text, so a comparison with the expected content
// fails instead of meeting an empty array.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Fatal assertions here return only from this helper; callers have to check HasFatalFailure, as
// the parameterised test does after prepare.
void putFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// lstat describes a symbolic link itself rather than its target; on failure the zeroed struct
// comes back, with type and mode bits all zero.
struct stat statOf(const QString& path) {
    struct stat info {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info;
}

// Keeps the permission bits with setuid, setgid and sticky, and drops the file type: a regular
// file with 0100640 gives 0640.
mode_t modeOf(const QString& path) {
    return statOf(path).st_mode & 07777;
}

// A card-sized content that no old file shares.
QByteArray newCard(qsizetype size = 126054) {
    // Bytes cycle through 'A' to 'W'. The default size is that of the 300 by 140 card: 54 header
    // bytes plus 126000 pixel bytes.
    QByteArray card(size, '\0');
    for (qsizetype i = 0; i < size; ++i) {
        card[i] = static_cast<char>('A' + i % 23);
    }
    return card;
}

// The user a save runs as in these cases: `nobody` when the tests run as root (as CI does),
// since root may write anything; else the user running them.
struct TestUser {
    uid_t uid;
    gid_t gid;
    // True when saves run in a child process that has given up root.
    bool switched;
};

TestUser testUser() {
    if (::geteuid() != 0) {
        return {::geteuid(), ::getegid(), false};
    }
    const passwd* nobody = ::getpwnam("nobody");
    // Falls back to 65534 for both ids when the system has no such entry.
    return nobody ? TestUser{nobody->pw_uid, nobody->pw_gid, true} : TestUser{65534, 65534, true};
}

// writeFileWithResult in a child process that has given up root for the test user: the rights
// of an ordinary desktop user, with this program's own code.
WriteResult writeAsTestUser(const std::string& fileName, std::string_view bytes) {
    const TestUser user = testUser();
    // Not root: the current user already is the test user, so the write runs in this process.
    if (!user.switched) {
        return files::writeFileWithResult(fileName, {bytes});
    }
    // The child sends back two ints through this pipe: the problem and the errno value.
    int channel[2];
    if (::pipe(channel) != 0) {
        return {WriteProblem::other, errno};
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        // Stays other with EPERM if dropping root fails, so a switch that did not happen never
        // reads as a successful save.
        int answer[2] = {static_cast<int>(WriteProblem::other), EPERM};
        // setgroups and setresgid have to run while still root, because once setresuid has given
        // up root both would be refused. Clearing the supplementary groups keeps root's groups
        // from granting access.
        if (::setgroups(0, nullptr) == 0 && ::setresgid(user.gid, user.gid, user.gid) == 0 &&
            ::setresuid(user.uid, user.uid, user.uid) == 0) {
            const WriteResult result = files::writeFileWithResult(fileName, {bytes});
            answer[0] = static_cast<int>(result.problem);
            answer[1] = result.error;
        }
        // The child ends through _exit, which skips the atexit handlers and the test framework
        // state copied from the parent; only the parent reports results.
        const ssize_t sent = ::write(channel[1], answer, sizeof answer);
        ::_exit(sent == sizeof answer ? 0 : 1);
    }
    ::close(channel[1]);
    // Stays other with ECHILD when fork failed or the child sent fewer bytes than two ints.
    int answer[2] = {static_cast<int>(WriteProblem::other), ECHILD};
    const bool heard = child > 0 && ::read(channel[0], answer, sizeof answer) == sizeof answer;
    ::close(channel[0]);
    // The child is reaped only when fork succeeded; on failure child is -1.
    if (child > 0) {
        ::waitpid(child, nullptr, 0);
    }
    return heard ? WriteResult{static_cast<WriteProblem>(answer[0]), answer[1]}
                 : WriteResult{WriteProblem::other, ECHILD};
}

// One folder for one case, which everybody may enter (the test user included).
class Folder {
  public:
    // Mode 0755 lets the test user enter and list the folder but not create entries in it unless
    // prepare hands the folder over.
    Folder() {
        valid_ =
            dir_.isValid() &&
            QFile::setPermissions(dir_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                                   QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                   QFileDevice::ExeOther);
    }
    // The destructor body runs before dir_ is destroyed, so the tmpfs is detached first and
    // QTemporaryDir then removes the folder underneath it.
    ~Folder() {
        if (mounted_) {
            ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
        }
    }

    bool isValid() const { return valid_; }
    QString path(const char* name) const { return dir_.filePath(QString::fromUtf8(name)); }
    QByteArray native(const char* name) const { return QFile::encodeName(path(name)); }
    // Hidden and system entries count, so a leftover temporary file, FIFO or dangling link shows
    // up; sorting by name lets the result be compared with fixed lists.
    QStringList entries() const {
        return QDir(dir_.path())
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                       QDir::Name);
    }

    void put(const char* name, const QByteArray& bytes, mode_t mode = 0644) {
        // chmod comes after writing because the creation mode went through the umask.
        putFile(path(name), bytes);
        ASSERT_EQ(::chmod(native(name).constData(), mode), 0);
    }
    // Gives an entry (or the folder itself, for "") to another owner; only root can.
    void giveTo(const char* name, uid_t uid, gid_t gid) {
        // An empty name means the folder itself.
        const QByteArray target = *name ? native(name) : QFile::encodeName(dir_.path());
        // lchown changes a symbolic link itself, not what it points to.
        ASSERT_EQ(::lchown(target.constData(), uid, gid), 0) << name;
    }
    void hardLink(const char* existing, const char* name) {
        ASSERT_EQ(::link(native(existing).constData(), native(name).constData()), 0);
    }
    void symbolicLink(const char* target, const char* name) {
        ASSERT_EQ(::symlink(target, native(name).constData()), 0);
    }
    // An extended attribute; the case is skipped where the file system keeps none.
    void setAttribute(const char* name, const char* attribute, const QByteArray& value) {
        if (::setxattr(native(name).constData(), attribute, value.constData(),
                       static_cast<size_t>(value.size()), 0) != 0) {
            // GTEST_SKIP returns only from this helper; the test checks IsSkipped after prepare
            // and stops there.
            GTEST_SKIP() << "no extended attributes here: " << std::strerror(errno);
        }
    }
    QByteArray attribute(const char* name, const char* attribute) const {
        char value[256];
        const ssize_t length = ::getxattr(native(name).constData(), attribute, value, sizeof value);
        return length < 0 ? QByteArray("<none>") : QByteArray(value, length);
    }
    // A file system of its own, this small, in place of the folder.
    bool mountSmall(const char* size) {
        // mode=0755 gives the root of the new file system the same rights that the Folder
        // constructor gives the folder.
        const QByteArray options = QByteArray("size=") + size + ",mode=0755";
        // The mount covers the folder and hides anything already in it; mounted_ tells the
        // destructor to unmount.
        mounted_ = ::mount("tmpfs", QFile::encodeName(dir_.path()).constData(), "tmpfs", 0,
                           options.constData()) == 0;
        return mounted_;
    }

  private:
    QTemporaryDir dir_;
    bool valid_ = false;
    bool mounted_ = false;
};

enum class Needs { nothing, root };
enum class RunAs { self, testUser };

// prepare builds the folder's contents before the write and check inspects them afterwards; the
// bytes are passed to check, so a lambda does not need to capture them.
struct WriteCase {
    const char* name;
    Needs needs;
    const char* fileSystemSize;  // a tmpfs of this size in place of the folder; null: none
    std::function<void(Folder&)> prepare;
    RunAs runAs;
    const char* target;
    QByteArray bytes;
    WriteProblem expected;
    // What the folder holds afterwards, as the user would look at it.
    std::function<void(const Folder&, const QByteArray& bytes)> check;
};

// Through this, gtest names a parameter in its output instead of dumping its bytes and function
// objects.
void PrintTo(const WriteCase& c, std::ostream* out) {
    *out << c.name;
}

class WriteFileCaseTest : public ::testing::TestWithParam<WriteCase> {};

TEST_P(WriteFileCaseTest, LeavesWhatAUserExpects) {
    const WriteCase& c = GetParam();
    // Checked before any folder is made, so a skipped case leaves nothing behind.
    if (c.needs == Needs::root && ::geteuid() != 0) {
        GTEST_SKIP() << c.name << " needs root, to "
                     << (c.fileSystemSize ? "mount a small file system"
                                          : "give files to another user")
                     << "; run the tests as root to include it";
    }
    Folder folder;
    ASSERT_TRUE(folder.isValid());
    // Mounting comes before prepare, so the prepared files lie on the small file system.
    if (c.fileSystemSize != nullptr && !folder.mountSmall(c.fileSystemSize)) {
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    }
    c.prepare(folder);
    // prepare's helpers report through ASSERT and GTEST_SKIP, which end only the helper; this ends
    // the case before any write.
    if (::testing::Test::IsSkipped() || ::testing::Test::HasFatalFailure()) {
        return;
    }
    // When the tests run as root, a test-user case goes through a forked child; see
    // writeAsTestUser.
    const WriteResult result =
        c.runAs == RunAs::testUser
            ? writeAsTestUser(nativePath(folder.path(c.target)), bytesOf(c.bytes))
            : files::writeFileWithResult(nativePath(folder.path(c.target)), {bytesOf(c.bytes)});
    EXPECT_EQ(result.problem, c.expected)
        << "error " << result.error << ": " << std::strerror(result.error);
    c.check(folder, c.bytes);
}

std::vector<WriteCase> writeCases() {
    // Captured by value, the old content lives on in the lambdas after this function returns;
    // testUser is worked out once here for all cases.
    const QByteArray old("the old card, which a failure must keep");
    const TestUser user = testUser();
    return {
        {"NewFile", Needs::nothing, nullptr, [](Folder&) {}, RunAs::self, "card.bmp", newCard(),
         WriteProblem::none,
         [](const Folder& f, const QByteArray& bytes) {
             EXPECT_EQ(readAll(f.path("card.bmp")), bytes);
             EXPECT_EQ(f.entries(), QStringList{"card.bmp"});  // no temporary file left
         }},
        {"OwnFileReplacedKeepsItsPermissions", Needs::nothing, nullptr,
         [old](Folder& f) { f.put("card.bmp", old, 0640); }, RunAs::self, "card.bmp", newCard(),
         WriteProblem::none,
         [](const Folder& f, const QByteArray& bytes) {
             EXPECT_EQ(readAll(f.path("card.bmp")), bytes);
             // The old mode stays, rather than the umask default a new file would get.
             EXPECT_EQ(modeOf(f.path("card.bmp")), 0640u);
             EXPECT_EQ(f.entries(), QStringList{"card.bmp"});
         }},
        {"FileWithTwoHardLinks", Needs::nothing, nullptr,
         [old](Folder& f) {
             f.put("card.bmp", old);
             f.hardLink("card.bmp", "forum.bmp");
         },
         RunAs::self, "card.bmp", newCard(), WriteProblem::none,
         [](const Folder& f, const QByteArray& bytes) {
             EXPECT_EQ(readAll(f.path("card.bmp")), bytes);
             EXPECT_EQ(readAll(f.path("forum.bmp")), bytes);
             // One inode under both names shows the file was written in place; a new file renamed
             // over card.bmp would leave forum.bmp holding the old bytes.
             EXPECT_EQ(statOf(f.path("card.bmp")).st_ino, statOf(f.path("forum.bmp")).st_ino);
             EXPECT_EQ(f.entries(), (QStringList{"card.bmp", "forum.bmp"}));
         }},
        {"AnotherOwnersFileInAFolderTheUserMayNotWrite", Needs::root, nullptr,
         [old](Folder& f) { f.put("card.bmp", old, 0666); },  // root's folder and file
         RunAs::testUser, "card.bmp", newCard(), WriteProblem::none,
         [](const Folder& f, const QByteArray& bytes) {
             EXPECT_EQ(readAll(f.path("card.bmp")), bytes);
             // The test user cannot create entries in root's 0755 folder, so the new bytes have to
             // go into the 0666 file itself, which keeps root as owner and keeps its mode.
             EXPECT_EQ(statOf(f.path("card.bmp")).st_uid, 0u);
             EXPECT_EQ(modeOf(f.path("card.bmp")), 0666u);
             EXPECT_EQ(f.entries(), QStringList{"card.bmp"});
         }},
        {"AnotherOwnersFileInAWritableFolder", Needs::root, nullptr,
         [old, user](Folder& f) {
             f.put("card.bmp", old, 0644);
             f.giveTo("card.bmp", user.uid, user.gid);
         },
         RunAs::self, "card.bmp", newCard(), WriteProblem::none,
         [user](const Folder& f, const QByteArray& bytes) {
             EXPECT_EQ(readAll(f.path("card.bmp")), bytes);
             // Saved by root, the file stays the test user's.
             EXPECT_EQ(statOf(f.path("card.bmp")).st_uid, user.uid);
             EXPECT_EQ(statOf(f.path("card.bmp")).st_gid, user.gid);
         }},
        // Such as an ACL or a note a file manager keeps: a new file would not have it.
        {"FileWithExtendedAttributes", Needs::nothing, nullptr,
         [old](Folder& f) {
             f.put("card.bmp", old);
             f.setAttribute("card.bmp", "user.comment", "my card");
         },
         RunAs::self, "card.bmp", newCard(), WriteProblem::none,
         [](const Folder& f, const QByteArray& bytes) {
             EXPECT_EQ(readAll(f.path("card.bmp")), bytes);
             // The attribute is there only if the old file's inode or attributes carried over to
             // the saved file.
             EXPECT_EQ(f.attribute("card.bmp", "user.comment"), QByteArray("my card"));
         }},
        {"SymbolicLink", Needs::nothing, nullptr,
         [old](Folder& f) {
             f.put("target.bmp", old);
             f.symbolicLink("target.bmp", "link.bmp");
         },
         RunAs::self, "link.bmp", newCard(), WriteProblem::none,
         [](const Folder& f, const QByteArray& bytes) {
             // The link stays a link to the same target, and the target takes the new bytes.
             EXPECT_TRUE(S_ISLNK(statOf(f.path("link.bmp")).st_mode));
             EXPECT_EQ(QFileInfo(f.path("link.bmp")).symLinkTarget(), f.path("target.bmp"));
             EXPECT_EQ(readAll(f.path("target.bmp")), bytes);
             EXPECT_EQ(f.entries(), (QStringList{"link.bmp", "target.bmp"}));
         }},
        {"SymbolicLinkToAFileNotYetThere", Needs::nothing, nullptr,
         [](Folder& f) { f.symbolicLink("made.bmp", "link.bmp"); }, RunAs::self, "link.bmp",
         newCard(), WriteProblem::none,
         [](const Folder& f, const QByteArray& bytes) {
             // Saving through a dangling link makes the file it points to.
             EXPECT_TRUE(S_ISLNK(statOf(f.path("link.bmp")).st_mode));
             EXPECT_EQ(readAll(f.path("made.bmp")), bytes);
         }},
        // In a folder the user may write, where replacing would get round the file's mode.
        {"ReadOnlyFile", Needs::nothing, nullptr,
         [old, user](Folder& f) {
             f.put("card.bmp", old, 0444);
             // Not root: the test user is the current user, who owns both already. As root, both
             // go to the test user, who could then replace the file by a rename.
             if (user.switched) {
                 f.giveTo("card.bmp", user.uid, user.gid);
                 f.giveTo("", user.uid, user.gid);
             }
         },
         RunAs::testUser, "card.bmp", newCard(), WriteProblem::readOnlyFile,
         [old](const Folder& f, const QByteArray&) {
             // Refused, the file keeps its old content and its 0444 mode.
             EXPECT_EQ(readAll(f.path("card.bmp")), old);
             EXPECT_EQ(modeOf(f.path("card.bmp")), 0444u);
             EXPECT_EQ(f.entries(), QStringList{"card.bmp"});
         }},
        {"NewFileInAFolderTheUserMayNotWrite", Needs::root, nullptr, [](Folder&) {},
         RunAs::testUser, "card.bmp", newCard(), WriteProblem::noPermission,
         [](const Folder& f, const QByteArray&) { EXPECT_TRUE(f.entries().isEmpty()); }},
        {"MissingFolder", Needs::nothing, nullptr, [](Folder&) {}, RunAs::self, "missing/card.bmp",
         newCard(), WriteProblem::folderMissing,
         [](const Folder& f, const QByteArray&) { EXPECT_TRUE(f.entries().isEmpty()); }},
        {"FullFileSystemKeepsTheOldFile", Needs::root, "64k",
         [old](Folder& f) { f.put("card.bmp", old); }, RunAs::self, "card.bmp", newCard(),
         WriteProblem::diskFull,
         [old](const Folder& f, const QByteArray&) {
             // The 126054 new bytes exceed the whole 64 KiB file system; the old content remains
             // and no temporary file stays.
             EXPECT_EQ(readAll(f.path("card.bmp")), old);
             EXPECT_EQ(f.entries(), QStringList{"card.bmp"});
         }},
        {"FullFileSystemKeepsAHardLinkedFile", Needs::root, "64k",
         [old](Folder& f) {
             f.put("card.bmp", old);
             f.hardLink("card.bmp", "forum.bmp");
         },
         RunAs::self, "card.bmp", newCard(), WriteProblem::diskFull,
         [old](const Folder& f, const QByteArray&) {
             // Both names have to read the old bytes, so no partial write may remain in the inode
             // they share.
             EXPECT_EQ(readAll(f.path("card.bmp")), old);
             EXPECT_EQ(readAll(f.path("forum.bmp")), old);
             EXPECT_EQ(f.entries(), (QStringList{"card.bmp", "forum.bmp"}));
         }},
        {"FullFileSystemMakesNoNewFile", Needs::root, "64k", [](Folder&) {}, RunAs::self,
         "card.bmp", newCard(), WriteProblem::diskFull,
         [](const Folder& f, const QByteArray&) { EXPECT_TRUE(f.entries().isEmpty()); }},
        // 40 KB used of 64 KB: a second, 30 KB copy does not fit, the old file's room does.
        {"ShorterContentFitsWhereASecondCopyDoesNot", Needs::root, "64k",
         [](Folder& f) { f.put("card.bmp", QByteArray(40000, 'o')); }, RunAs::self, "card.bmp",
         newCard(30000), WriteProblem::none,
         [](const Folder& f, const QByteArray& bytes) {
             // 40000 + 30000 = 70000 bytes exceed 65536, so success with a single entry means the
             // new bytes took the old file's room.
             EXPECT_EQ(readAll(f.path("card.bmp")), bytes);
             EXPECT_EQ(f.entries(), QStringList{"card.bmp"});
         }},
    };
}

INSTANTIATE_TEST_SUITE_P(Cases, WriteFileCaseTest, ::testing::ValuesIn(writeCases()),
                         [](const auto& info) { return std::string(info.param.name); });

class WriteFileTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    QString path(const char* name) const { return dir_.filePath(QString::fromUtf8(name)); }
    // The path in the byte form the writer takes.
    std::string file(const char* name) const { return nativePath(path(name)); }
    QStringList entries() const {
        return QDir(dir_.path())
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    }

    QTemporaryDir dir_;
};

TEST_F(WriteFileTest, EmptyNameFailsAndTouchesNothing) {
    const QString before = QDir::currentPath();
    // The current directory is the test folder, so a file made from an empty name would show in
    // entries().
    ASSERT_TRUE(QDir::setCurrent(dir_.path()));
    const WriteResult result = files::writeFileWithResult(std::string(), {"data"});
    // Restored before the checks, so the rest of the process runs in its former directory.
    QDir::setCurrent(before);
    EXPECT_EQ(result.problem, WriteProblem::noName);
    // writeFileBytes reports the same failure as false.
    EXPECT_FALSE(files::writeFileBytes(std::string(), {"data"}));
    EXPECT_TRUE(entries().isEmpty());
}

TEST_F(WriteFileTest, NewFileHoldsThePiecesInOrder) {
    // An empty piece adds nothing; the other pieces are joined in order.
    ASSERT_TRUE(files::writeFileBytes(file("card.bmp"), {"BM", "", "header", "pixels"}));
    EXPECT_EQ(readAll(path("card.bmp")), QByteArray("BMheaderpixels"));
}

TEST_F(WriteFileTest, NewFileGetsTheUsualPermissions) {
    // The umask applies to the whole process: with 022 a new file's 0666 becomes 0644. It is
    // restored before the assertion, so a failure does not leave it changed.
    const mode_t mask = ::umask(022);
    const bool written = files::writeFileBytes(file("card.bmp"), {"x"});
    ::umask(mask);
    ASSERT_TRUE(written);
    EXPECT_EQ(modeOf(path("card.bmp")), 0644u);
}

TEST_F(WriteFileTest, ReplacesALongerFileWholly) {
    putFile(path("card.bmp"), QByteArray(5000, 'o'));
    // Three bytes replace 5000, and nothing of the old tail may remain.
    ASSERT_TRUE(files::writeFileBytes(file("card.bmp"), {"new"}));
    EXPECT_EQ(readAll(path("card.bmp")), QByteArray("new"));
    // Written in place, where the file is cut to the new length at the end.
    putFile(path("linked.bmp"), QByteArray(5000, 'o'));
    // A second link makes the write happen in place, as in FileWithTwoHardLinks, and other.bmp
    // shows what that inode holds.
    ASSERT_EQ(::link(QFile::encodeName(path("linked.bmp")).constData(),
                     QFile::encodeName(path("other.bmp")).constData()),
              0);
    ASSERT_TRUE(files::writeFileBytes(file("linked.bmp"), {"new"}));
    EXPECT_EQ(readAll(path("other.bmp")), QByteArray("new"));
}

TEST_F(WriteFileTest, NoBytesLeaveAnEmptyFile) {
    putFile(path("old.bmp"), QByteArray("old content"));
    // One empty piece and no pieces at all both give a file of length 0: the old file cut down and
    // the new one made.
    EXPECT_TRUE(files::writeFileBytes(file("old.bmp"), {std::string_view()}));
    EXPECT_TRUE(files::writeFileBytes(file("new.bmp"), {}));
    EXPECT_EQ(QFileInfo(path("old.bmp")).size(), 0);
    ASSERT_TRUE(QFileInfo::exists(path("new.bmp")));
    EXPECT_EQ(QFileInfo(path("new.bmp")).size(), 0);
}

TEST_F(WriteFileTest, UnreachablePlacesFailAndCreateNothing) {
    putFile(path("plain"), "file");
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("folder")));
    // A path through a plain file gives folderMissing; a folder as the target gives isFolder.
    const struct {
        const char* target;
        WriteProblem problem;
    } targets[] = {{"plain/card.bmp", WriteProblem::folderMissing},
                   {"folder", WriteProblem::isFolder}};
    for (const auto& t : targets) {
        EXPECT_EQ(files::writeFileWithResult(file(t.target), {"data"}).problem, t.problem)
            << t.target;
    }
    // Neither failure leaves a file behind or changes the two entries.
    EXPECT_EQ(entries(), (QStringList{QStringLiteral("folder"), QStringLiteral("plain")}));
    EXPECT_TRUE(QFileInfo(path("folder")).isDir());
    EXPECT_EQ(readAll(path("plain")), QByteArray("file"));
}

// A name is the bytes given: one that is no UTF-8 (a Latin-1 "é" here) is made as it is, and one
// with a NUL, where the system would cut it short, makes no file under the shorter name.
TEST_F(WriteFileTest, NamesAreTheBytesGiven) {
    // 0xE9 stands alone here, which is not valid UTF-8.
    const std::string latin1 = nativePath(dir_.path()) + "/card\xe9.bmp";
    ASSERT_TRUE(files::writeFileBytes(latin1, {"data"}));
    struct stat info {};
    EXPECT_EQ(::lstat(latin1.c_str(), &info), 0);
    EXPECT_EQ(info.st_size, 4);
    // The UTF-8 form of the same name is a different byte sequence, so it must not exist.
    EXPECT_FALSE(QFileInfo::exists(path("card\u00e9.bmp")));  // not made over into UTF-8
    ::unlink(latin1.c_str());  // a name Qt could not give back to remove it

    // The system would read this as card.bmp, ending at the NUL.
    const std::string withNul = file("card.bmp") + std::string("\0.txt", 5);
    EXPECT_EQ(files::writeFileWithResult(withNul, {"data"}).problem, WriteProblem::other);
    // Nothing was made under the shortened name.
    EXPECT_TRUE(entries().isEmpty());
}

TEST_F(WriteFileTest, LinkLoopFails) {
    ASSERT_EQ(::symlink("b.bmp", QFile::encodeName(path("a.bmp")).constData()), 0);
    ASSERT_EQ(::symlink("a.bmp", QFile::encodeName(path("b.bmp")).constData()), 0);
    // a.bmp and b.bmp point at each other, so the name leads nowhere and the save fails; both
    // links stay and nothing is added.
    EXPECT_FALSE(files::writeFileBytes(file("a.bmp"), {"data"}));
    EXPECT_EQ(entries(), (QStringList{QStringLiteral("a.bmp"), QStringLiteral("b.bmp")}));
}

TEST_F(WriteFileTest, FifoIsWrittenInPlace) {
    const QByteArray fifo = QFile::encodeName(path("pipe"));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    // Both ends open before the write: the writer's open then never waits, and the reader sees
    // the end of the data only once our own write end closes, whatever the writer did.
    const int readEnd = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK);
    // Opened non-blocking, the read end does not wait for a writer to appear.
    ASSERT_GE(readEnd, 0);
    // Blocking is switched back on, so the reader thread's reads wait for data.
    ASSERT_EQ(::fcntl(readEnd, F_SETFL, 0), 0);
    // A reader is present, so this open returns at once; holding it keeps the reader from seeing
    // the end of the data before the save is done.
    const int holdEnd = ::open(fifo.constData(), O_WRONLY);
    ASSERT_GE(holdEnd, 0);
    // The reader drains the pipe while the write runs; with 100000 bytes the write would otherwise
    // block for good once the buffer is full.
    auto reader = std::async(std::launch::async, [readEnd] {
        QByteArray received;
        char buffer[4096];
        ssize_t got = 0;
        // read gives 0 only once every write end is closed, including holdEnd.
        while ((got = ::read(readEnd, buffer, sizeof buffer)) > 0) {
            received.append(buffer, got);
        }
        ::close(readEnd);
        return received;
    });
    const QByteArray big(100000, 'b');  // more than a pipe holds at once
    const bool written = files::writeFileBytes(file("pipe"), {"head", bytesOf(big)});
    ::close(holdEnd);
    EXPECT_TRUE(written);
    EXPECT_EQ(reader.get(), QByteArray("head") + big);
    struct stat info {};
    ASSERT_EQ(::lstat(fifo.constData(), &info), 0);
    // The FIFO is still a FIFO: it was not replaced by a regular file.
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_EQ(entries(), QStringList{QStringLiteral("pipe")});
}

TEST(WriteFileMountTest, ReadOnlyFileSystemKeepsTheOldFile) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "mounting a file system needs root";
    }
    Folder folder;
    ASSERT_TRUE(folder.isValid());
    if (!folder.mountSmall("64k")) {
        GTEST_SKIP() << "cannot mount a tmpfs here";
    }
    // Written before the remount, while the file system is still writable.
    folder.put("card.bmp", "old");
    // MS_REMOUNT with MS_RDONLY makes the mounted tmpfs read-only without unmounting it.
    ASSERT_EQ(
        ::mount(nullptr, folder.native("").constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr),
        0);
    // Replacing an existing file and making a new one both report readOnlyDisk.
    EXPECT_EQ(files::writeFileWithResult(nativePath(folder.path("card.bmp")), {"new"}).problem,
              WriteProblem::readOnlyDisk);
    EXPECT_EQ(files::writeFileWithResult(nativePath(folder.path("other.bmp")), {"new"}).problem,
              WriteProblem::readOnlyDisk);
    EXPECT_EQ(readAll(folder.path("card.bmp")), QByteArray("old"));
    EXPECT_EQ(folder.entries(), QStringList{QStringLiteral("card.bmp")});
}

}  // namespace
