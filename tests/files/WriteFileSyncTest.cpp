// What reaches the disk when a save returns: the system calls the writer makes, in order. This
// program is linked with rename, fsync and syncfs wrapped (see CMakeLists.txt): each call is
// noted, in order, with the file or folder it names, and a folder's sync can be made to fail as
// a dying disk's would.
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "files/WriteFile.h"

namespace {

struct Call {
    std::string name;  // rename, fsync, syncfs
    std::string path;  // what it names: the new name of a rename, the file or folder of an fd
    bool onFolder = false;
};

std::vector<Call> calls;
// The error a folder's fsync fails with; 0: it goes through to the system.
int folderSyncError = 0;

std::string pathOf(int fd) {
    char path[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(link.c_str(), path, sizeof path);
    return length < 0 ? "<fd " + std::to_string(fd) + ">" : std::string(path, length);
}

bool isFolder(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

extern "C" {
int __real_rename(const char* from, const char* to);
int __real_fsync(int fd);
int __real_syncfs(int fd);

int __wrap_rename(const char* from, const char* to) {
    const int result = __real_rename(from, to);
    calls.push_back({"rename", QFileInfo(QFile::decodeName(to)).canonicalFilePath().toStdString()});
    return result;
}

int __wrap_fsync(int fd) {
    calls.push_back({"fsync", pathOf(fd), isFolder(fd)});
    if (calls.back().onFolder && folderSyncError != 0) {
        errno = folderSyncError;
        return -1;
    }
    return __real_fsync(fd);
}

int __wrap_syncfs(int fd) {
    calls.push_back({"syncfs", pathOf(fd), isFolder(fd)});
    return __real_syncfs(fd);
}
}

namespace {

using files::Durability;
using files::WriteProblem;

// Where in `calls` the first call named `name` on `path` stands; -1: nowhere.
int indexOf(const std::string& name, const std::string& path) {
    for (std::size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].name == name && calls[i].path == path) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::string listed() {
    std::string text;
    for (const Call& call : calls) {
        text += "\n  " + call.name + " " + call.path;
    }
    return text;
}

enum class Existing { none, ownFile, hardLinkedFile };

struct SyncCase {
    const char* name;
    Existing existing;
    Durability durability;
    int folderSyncError;
    WriteProblem expected;
    bool renamed;       // put in place by a rename
    bool fileSynced;    // fsync of the file's bytes, before any rename
    bool folderSynced;  // fsync of the folder, after the rename
};

void PrintTo(const SyncCase& c, std::ostream* out) {
    *out << c.name;
}

class WriteFileSyncTest : public ::testing::TestWithParam<SyncCase> {
  protected:
    void TearDown() override { folderSyncError = 0; }
};

TEST_P(WriteFileSyncTest, TheNameIsDurableOnlyOnceItsFolderIsSynced) {
    const SyncCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = QDir(dir.path()).canonicalPath();
    const QString card = folder + QStringLiteral("/card.bmp");
    if (c.existing != Existing::none) {
        QFile old(card);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the old card");
        old.close();
    }
    if (c.existing == Existing::hardLinkedFile) {
        ASSERT_EQ(::link(QFile::encodeName(card).constData(),
                         QFile::encodeName(folder + QStringLiteral("/forum.bmp")).constData()),
                  0);
    }
    calls.clear();
    folderSyncError = c.folderSyncError;

    const files::WriteResult result = files::writeFileWithResult(
        QFile::encodeName(card).toStdString(), {"the new card"}, c.durability);
    folderSyncError = 0;

    EXPECT_EQ(result.problem, c.expected) << "error " << result.error;
    if (c.expected != WriteProblem::none) {
        EXPECT_EQ(result.error, c.folderSyncError);
    }
    // Reported or not, the new content is what the name shows now.
    QFile written(card);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("the new card"));

    const int rename = indexOf("rename", card.toStdString());
    const int folderSync = indexOf("fsync", folder.toStdString());
    EXPECT_EQ(rename >= 0, c.renamed) << listed();
    EXPECT_EQ(folderSync >= 0, c.folderSynced) << listed();
    if (c.renamed && c.folderSynced) {
        EXPECT_GT(folderSync, rename) << "the folder was synced before the rename" << listed();
        EXPECT_TRUE(calls[folderSync].onFolder);
    }
    int fileSync = -1;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].name == "fsync" && !calls[i].onFolder) {
            fileSync = static_cast<int>(i);
        }
    }
    EXPECT_EQ(fileSync >= 0, c.fileSynced) << listed();
    if (c.renamed && c.fileSynced) {
        EXPECT_LT(fileSync, rename) << "the bytes were synced after the rename" << listed();
    }
    // Whatever is durable later comes by the caller's syncFileSystem.
    EXPECT_EQ(indexOf("syncfs", folder.toStdString()), -1) << listed();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WriteFileSyncTest,
    ::testing::Values(
        SyncCase{"NewFile", Existing::none, Durability::onReturn, 0, WriteProblem::none, true, true,
                 true},
        SyncCase{"ReplacedFile", Existing::ownFile, Durability::onReturn, 0, WriteProblem::none,
                 true, true, true},
        // Written in place, the file keeps its name: its own sync is all there is.
        SyncCase{"FileWrittenInPlace", Existing::hardLinkedFile, Durability::onReturn, 0,
                 WriteProblem::none, false, true, false},
        SyncCase{"LeftToTheCallersSyncOfTheFileSystem", Existing::none,
                 Durability::bySyncFileSystem, 0, WriteProblem::none, true, false, false},
        // The folder's entries may not have reached the disk: the user hears of it.
        SyncCase{"FolderSyncFailing", Existing::ownFile, Durability::onReturn, EIO,
                 WriteProblem::deviceError, true, true, true},
        // A file system with nothing to sync for a folder refuses the call, which is no failure.
        SyncCase{"FolderSyncNotOffered", Existing::none, Durability::onReturn, EINVAL,
                 WriteProblem::none, true, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

// For as long as it lives, the calling thread reads and writes by the modes of files and
// folders as any user does, even as root: without the capabilities that override them. Only
// this thread: capset changes the caller alone.
class ModesObeyed {
  public:
    ModesObeyed() {
        valid_ = ::syscall(SYS_capget, &header_, saved_) == 0;
        if (!valid_) {
            return;
        }
        __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        valid_ = ::syscall(SYS_capset, &header_, reduced) == 0;
    }
    ~ModesObeyed() {
        if (valid_) {
            ::syscall(SYS_capset, &header_, saved_);
        }
    }
    ModesObeyed(const ModesObeyed&) = delete;
    ModesObeyed& operator=(const ModesObeyed&) = delete;

    bool isValid() const { return valid_; }

  private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
    bool valid_ = false;
};

// A folder the user may write but not read (a drop box) cannot be opened to be synced: the file
// system it lies on is synced through the new file instead, and the save succeeds.
TEST(WriteFileSyncFolderTest, AFolderThatCannotBeReadIsSyncedWithItsFileSystem) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = QDir(dir.path()).canonicalPath();
    const QString card = folder + QStringLiteral("/card.bmp");
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0300), 0);
    files::WriteResult result;
    {
        const ModesObeyed asAnyUser;
        ASSERT_TRUE(asAnyUser.isValid()) << std::strerror(errno);
        const int readable = ::open(QFile::encodeName(folder).constData(), O_RDONLY);
        if (readable >= 0) {
            ::close(readable);
        }
        ASSERT_LT(readable, 0) << "the folder can be read";
        calls.clear();
        result =
            files::writeFileWithResult(QFile::encodeName(card).toStdString(), {"the new card"});
    }
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0700), 0);

    EXPECT_EQ(result.problem, WriteProblem::none) << "error " << result.error;
    const int rename = indexOf("rename", card.toStdString());
    const int fileSystemSync = indexOf("syncfs", card.toStdString());
    ASSERT_GE(rename, 0) << listed();
    EXPECT_GT(fileSystemSync, rename) << listed();
}

}  // namespace
