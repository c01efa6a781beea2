#include "files/WriteFile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <memory>
#include <utility>

#include "files/FileHandle.h"

namespace files {

namespace {

using Pieces = std::initializer_list<std::string_view>;

// Linux follows at most 40 links in one path; a longer chain is a loop.
constexpr int maxLinkHops = 40;

WriteResult problemOf(int error) {
    switch (error) {
        case 0:
            return {};
        case ENOENT:
        case ENOTDIR:
            return {WriteProblem::folderMissing, error};
        case EACCES:
        case EPERM:
            return {WriteProblem::noPermission, error};
        case EROFS:
            return {WriteProblem::readOnlyDisk, error};
        case ENOSPC:
        case EDQUOT:
            return {WriteProblem::diskFull, error};
        case EISDIR:
            return {WriteProblem::isFolder, error};
        case ENAMETOOLONG:
            return {WriteProblem::nameTooLong, error};
        case ETXTBSY:
        case EBUSY:
            return {WriteProblem::inUse, error};
        case EIO:
            return {WriteProblem::deviceError, error};
        default:
            return {WriteProblem::other, error};
    }
}

WriteResult lastProblem() {
    return problemOf(errno);
}

bool isNoRoom(const WriteResult& result) {
    return result.problem == WriteProblem::diskFull;
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The entry a chain of symbolic links ends at (which may not exist yet): that is the file to
// write, and the links stay as they are.
bool followLinks(std::string& path, WriteResult& problem) {
    for (int hop = 0; hop < maxLinkHops; ++hop) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return true;  // whatever lstat said, the caller asks again
        }
        std::string target(std::max<std::size_t>(static_cast<std::size_t>(info.st_size), 256) + 1,
                           '\0');
        const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        if (length < 0 || static_cast<std::size_t>(length) >= target.size()) {
            problem = length < 0 ? lastProblem() : problemOf(ENAMETOOLONG);
            return false;
        }
        target.resize(static_cast<std::size_t>(length));
        path = target.starts_with('/') ? target : folderOf(path) + '/' + target;
    }
    problem = problemOf(ELOOP);
    return false;
}

WriteResult writeAll(int fd, Pieces pieces) {
    for (std::string_view piece : pieces) {
        const char* at = piece.data();
        std::size_t left = piece.size();
        while (left > 0) {
            const ssize_t written = ::write(fd, at, left);
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written <= 0) {
                return written < 0 ? lastProblem() : problemOf(ENOSPC);
            }
            at += written;
            left -= static_cast<std::size_t>(written);
        }
    }
    return {};
}

off_t totalSize(Pieces pieces) {
    off_t total = 0;
    for (std::string_view piece : pieces) {
        total += static_cast<off_t>(piece.size());
    }
    return total;
}

// Eight letters or digits that another program saving beside us will not pick as well.
std::string randomPart() {
    std::uint64_t bits = 0;
    if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) != sizeof bits) {
        // The kernel's pool not yet ready, so early after boot: the clock will do, since a name
        // already taken only costs another attempt.
        static thread_local std::uint64_t calls = 0;
        bits = static_cast<std::uint64_t>(
                   std::chrono::steady_clock::now().time_since_epoch().count()) *
                   0x9E3779B97F4A7C15u +
               ++calls;
    }
    constexpr std::string_view alphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string part;
    for (int i = 0; i < 8; ++i) {
        part += alphabet[bits % alphabet.size()];
        bits /= alphabet.size();
    }
    return part;
}

// The rename is an entry in the folder, which reaches the disk when the folder is synced, not
// the file: until then a power loss can leave the folder with the old file, or with none.
WriteResult syncEntryOf(const std::string& target) {
    FileHandle folder(::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.isOpen()) {
        // A folder the user may write but not read (a drop box, mode 0300) gives no handle to
        // sync: the whole file system it lies on is synced instead, through the new file.
        return errno == EACCES ? syncFileSystem(target) : lastProblem();
    }
    // EINVAL: a file system that has nothing to sync for a folder.
    if (::fsync(folder.fd()) != 0 && errno != EINVAL) {
        return lastProblem();
    }
    return problemOf(folder.close());
}

// After a rename into place: with Durability::onReturn the new name, too, is on the disk.
WriteResult madeDurable(const std::string& target, Durability durability) {
    return durability == Durability::onReturn ? syncEntryOf(target) : WriteResult{};
}

// A new, empty file beside the target, under a hidden name of its own. The mode is subject to
// the umask, as any new file's is.
class TemporaryFile {
  public:
    TemporaryFile(const std::string& folder, const std::string& targetName, mode_t mode) {
        // Named after the target, so that one left by a crash says what it was; the random part
        // keeps two programs saving side by side apart.
        const std::string stem =
            folder + "/." + (targetName.size() <= 200 ? targetName : std::string("card"));
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string name = stem + '~' + randomPart();
            const int fd =
                ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
            if (fd >= 0) {
                path_ = name;
                file_ = std::make_unique<FileHandle>(fd);
                return;
            }
            if (errno != EEXIST) {
                break;
            }
        }
        problem_ = lastProblem();
    }
    ~TemporaryFile() {
        if (!path_.empty()) {
            ::unlink(path_.c_str());
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    bool isOpen() const { return file_ && file_->isOpen(); }
    int fd() const { return file_->fd(); }
    const WriteResult& problem() const { return problem_; }

    // Writes the pieces and, unless the caller syncs the file system later, makes sure they
    // are on the disk before anyone can see them under the target's name.
    WriteResult fill(Pieces pieces, Durability durability) {
        WriteResult result = writeAll(fd(), pieces);
        if (result.written() && durability == Durability::onReturn && ::fsync(fd()) != 0) {
            result = lastProblem();
        }
        const int closeError = file_->close();
        return result.written() ? problemOf(closeError) : result;
    }

    // Puts the complete file in the target's place in one step.
    WriteResult moveTo(const std::string& target) {
        if (::rename(path_.c_str(), target.c_str()) != 0) {
            return lastProblem();
        }
        path_.clear();
        return {};
    }

  private:
    std::string path_;
    std::unique_ptr<FileHandle> file_;
    WriteResult problem_;
};

WriteResult createNew(const std::string& target, Pieces pieces, Durability durability) {
    TemporaryFile temporary(folderOf(target), nameOf(target), 0666);
    if (!temporary.isOpen()) {
        return temporary.problem();
    }
    const WriteResult filled = temporary.fill(pieces, durability);
    if (!filled.written()) {
        return filled;
    }
    const WriteResult moved = temporary.moveTo(target);
    return moved.written() ? madeDurable(target, durability) : moved;
}

bool hasExtendedAttributes(int fd) {
    return ::flistxattr(fd, nullptr, 0) > 0;
}

// Whether a file made now in the target's folder would differ from the target in nothing but
// its content once its permission bits are copied: then replacing costs nothing, and a failure
// keeps the old file whole.
bool replaceableBy(const struct stat& target, int temporaryFd) {
    // A folder's default ACL would give the new file an ACL the old one did not have.
    if (hasExtendedAttributes(temporaryFd) || ::fchmod(temporaryFd, target.st_mode & 07777) != 0) {
        return false;
    }
    struct stat made {};
    return ::fstat(temporaryFd, &made) == 0 && made.st_dev == target.st_dev &&
           made.st_uid == target.st_uid && made.st_gid == target.st_gid &&
           (made.st_mode & 07777) == (target.st_mode & 07777);
}

// Over the old content, in the same inode. Reserving the room first makes a full disk fail
// before anything is overwritten; and the file is cut to length only at the end, since
// truncating first would free the very blocks reserved for the new content.
WriteResult overwriteInPlace(FileHandle& file, Pieces pieces, Durability durability) {
    const off_t total = totalSize(pieces);
    if (total > 0 && ::fallocate(file.fd(), FALLOC_FL_KEEP_SIZE, 0, total) != 0) {
        const WriteResult reserved = lastProblem();
        // A file system that cannot reserve room is written all the same.
        if (reserved.error != EOPNOTSUPP && reserved.error != ENOSYS && reserved.error != EINVAL) {
            return reserved;
        }
    }
    WriteResult result = writeAll(file.fd(), pieces);
    if (result.written() && ::ftruncate(file.fd(), total) != 0) {
        result = lastProblem();
    }
    if (result.written() && durability == Durability::onReturn && ::fsync(file.fd()) != 0) {
        result = lastProblem();
    }
    const int closeError = file.close();
    return result.written() ? problemOf(closeError) : result;
}

WriteResult writeRegular(const std::string& target, const struct stat& seen, Pieces pieces,
                         Durability durability) {
    // Opening for writing, without truncating, is the one true test of whether the user may
    // write the file; a replacement through the folder would get round it.
    FileHandle file(::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
    if (!file.isOpen()) {
        const WriteResult refused = lastProblem();
        const bool readOnlyBits = (seen.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
        return refused.error == EACCES && readOnlyBits
                   ? WriteResult{WriteProblem::readOnlyFile, EACCES}
                   : refused;
    }
    struct stat info {};
    if (::fstat(file.fd(), &info) != 0) {
        return lastProblem();
    }
    if (info.st_nlink == 1 && !hasExtendedAttributes(file.fd())) {
        TemporaryFile temporary(folderOf(target), nameOf(target), info.st_mode & 0777);
        // No temporary file (a folder the user may not write) or one that would change more
        // than the bytes: the old file takes the new content itself.
        if (temporary.isOpen() && replaceableBy(info, temporary.fd())) {
            WriteResult result = temporary.fill(pieces, durability);
            if (result.written()) {
                result = temporary.moveTo(target);
                if (result.written()) {
                    // The old file is gone from the folder now: whatever the sync says, there
                    // is no going back to it.
                    return madeDurable(target, durability);
                }
            }
            // Where a whole second copy does not fit, the old file may still have room for the
            // new content: the reservation below tells without touching it.
            if (!isNoRoom(result)) {
                return result;
            }
        }
    }
    return overwriteInPlace(file, pieces, durability);
}

// A device or FIFO: renaming a new file over it would destroy it, so it gets the bytes itself.
WriteResult writeSpecial(const std::string& path, Pieces pieces) {
    FileHandle file(::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC));
    if (!file.isOpen()) {
        return lastProblem();
    }
    const WriteResult result = writeAll(file.fd(), pieces);
    const int closeError = file.close();
    return result.written() ? problemOf(closeError) : result;
}

}  // namespace

WriteResult writeFileWithResult(const std::string& fileName, Pieces pieces, Durability durability) {
    if (fileName.empty()) {
        return {WriteProblem::noName, 0};
    }
    // The system cuts a path at a NUL byte, which would write some other file.
    if (fileName.find('\0') != std::string::npos) {
        return problemOf(EINVAL);
    }
    std::string path = fileName;
    WriteResult broken;
    if (!followLinks(path, broken)) {
        return broken;
    }
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        return errno == ENOENT ? createNew(path, pieces, durability) : lastProblem();
    }
    return S_ISREG(info.st_mode) ? writeRegular(path, info, pieces, durability)
                                 : writeSpecial(path, pieces);
}

WriteResult syncFileSystem(const std::string& path) {
    FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (!file.isOpen()) {
        return lastProblem();
    }
    if (::syncfs(file.fd()) != 0) {
        return lastProblem();
    }
    return problemOf(file.close());
}

bool writeFileBytes(const std::string& fileName, Pieces pieces) {
    return writeFileWithResult(fileName, pieces).written();
}

}  // namespace files
