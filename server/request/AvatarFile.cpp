/*
 * Opens avatar files relative to a folder handle without letting any name resolve outside that
 * folder, then checks and reads them. openAvatarFolder opens the folder once. openAvatar resolves
 * a name beneath it, with openat2 or a real-path comparison, and fstats the result. readAvatar
 * reads it only if it is a regular file within the limit, and fileIdentity turns the same stat
 * into a tag.
 */
#include "server/request/AvatarFile.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#include "files/ReadFile.h"

namespace server {

namespace {

// O_NONBLOCK keeps the open of a FIFO from waiting for a writer, and O_NOCTTY keeps a terminal
// device from becoming the controlling one.
constexpr int openFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

// Without openat2 (a kernel before 5.6, or a sandbox that forbids the call), the real paths
// of the folder and of the file are compared instead.
int openByRealPath(int folder, const std::string& relative) {
    // The descriptor's link in /proc gives the folder's current path, even after the folder has
    // been renamed.
    const std::string folderLink = "/proc/self/fd/" + std::to_string(folder);
    char folderPath[PATH_MAX];
    const ssize_t length = readlink(folderLink.c_str(), folderPath, sizeof folderPath - 1);
    if (length <= 0) {
        return -1;
    }
    folderPath[length] = '\0';
    const std::string joined = std::string(folderPath) + "/" + relative;
    // realpath resolves links and "..". When the name is missing it fails with ENOENT, which
    // openAvatar reports as Missing.
    std::unique_ptr<char, decltype(&std::free)> real(realpath(joined.c_str(), nullptr), &std::free);
    if (!real) {
        return -1;
    }
    // The trailing slash keeps "/srv/avatars2/a.png" from passing as inside "/srv/avatars".
    const std::string prefix = std::string(folderPath) + "/";
    if (std::string(real.get()).compare(0, prefix.size(), prefix) != 0) {
        // EXDEV is the error openat2 gives for a name that leaves the folder, so both paths map to
        // Outside.
        errno = EXDEV;
        return -1;
    }
    // O_NOFOLLOW refuses a link swapped in at the last component after realpath ran.
    return open(real.get(), openFlags | O_NOFOLLOW);
}

int openBeneath(int folder, const std::string& relative) {
    open_how how{};
    how.flags = static_cast<std::uint64_t>(openFlags);
    // RESOLVE_BENEATH refuses "..", absolute names and links that lead out of the folder.
    // RESOLVE_NO_MAGICLINKS refuses /proc-style links.
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    const auto fd = syscall(SYS_openat2, folder, relative.c_str(), &how, sizeof how);
    // Only these two errors, meaning the call itself is unavailable, fall back; any other failure
    // is returned as it is.
    if (fd < 0 && (errno == ENOSYS || errno == EPERM)) {
        return openByRealPath(folder, relative);
    }
    return static_cast<int>(fd);
}

}  // namespace

std::optional<files::FileHandle> openAvatarFolder(const std::string& path) {
    // O_PATH: the handle serves only as a base for lookups and is never read.
    files::FileHandle folder(open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder.isOpen()) {
        return std::nullopt;
    }
    return folder;
}

OpenedAvatar openAvatar(int folder, const std::string& relative) {
    OpenedAvatar avatar;
    // An empty name would open the folder itself.
    avatar.fd = files::FileHandle(openBeneath(folder, relative.empty() ? "." : relative));
    if (!avatar.fd.isOpen()) {
        // errno is saved at once, before anything else can change it.
        avatar.error = errno;
        avatar.lookup = errno == ENOENT || errno == ENOTDIR ? AvatarLookup::Missing
                        : errno == EXDEV                    ? AvatarLookup::Outside
                                                            : AvatarLookup::Failed;
        return avatar;
    }
    if (fstat(avatar.fd.fd(), &avatar.info) != 0) {
        avatar.error = errno;
        avatar.lookup = AvatarLookup::Failed;
        return avatar;
    }
    avatar.lookup = AvatarLookup::Opened;
    return avatar;
}

// Joins device, inode, size, and modify and change times to the nanosecond with colons, for
// example "2049:131:5120:100.5:100.5". A rewrite that keeps the size still changes the times.
std::string fileIdentity(const struct stat& info) {
    return std::to_string(info.st_dev) + ':' + std::to_string(info.st_ino) + ':' +
           std::to_string(info.st_size) + ':' + std::to_string(info.st_mtim.tv_sec) + '.' +
           std::to_string(info.st_mtim.tv_nsec) + ':' + std::to_string(info.st_ctim.tv_sec) + '.' +
           std::to_string(info.st_ctim.tv_nsec);
}

AvatarRead readAvatar(const OpenedAvatar& avatar, std::size_t limit, std::string& bytes) {
    // A FIFO, device or folder that was opened is turned away here without being read.
    if (!S_ISREG(avatar.info.st_mode)) {
        return AvatarRead::NotRegularFile;
    }
    // The size from fstat is checked first, so a file known to be too large is never read.
    if (avatar.info.st_size < 0 || static_cast<std::size_t>(avatar.info.st_size) > limit) {
        return AvatarRead::TooLarge;
    }
    bytes.clear();
    // Both the limit and the size from fstat are passed along; a file that grew past the limit
    // since fstat comes back as TooLarge.
    switch (files::readToEnd(avatar.fd.fd(), limit, static_cast<std::size_t>(avatar.info.st_size),
                             bytes)) {
        case files::ReadEnd::Whole:
            return AvatarRead::Read;
        case files::ReadEnd::TooLarge:
            return AvatarRead::TooLarge;
        case files::ReadEnd::Failed:
            break;
    }
    return AvatarRead::Failed;
}

}  // namespace server
