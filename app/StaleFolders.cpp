#include "app/StaleFolders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

#include "app/PrivateHome.h"

namespace app {

namespace {

constexpr char folderPrefix[] = "namecard-";
// mkdtemp's six characters after the prefix.
constexpr size_t folderSuffixLength = 6;
// A folder without a lock file may be one whose run is between making it and locking it.
constexpr time_t unlockedFolderGraceSeconds = 60;

bool isPrivateFolderName(const char* name) {
    const size_t prefixLength = std::strlen(folderPrefix);
    return std::strncmp(name, folderPrefix, prefixLength) == 0 &&
           std::strlen(name) == prefixLength + folderSuffixLength &&
           std::strchr(name + prefixLength, '/') == nullptr;
}

// Whether the folder `name` in `baseFd` belongs to no live run. On true, `lockFd` holds its
// lock (or -1 when it had none) until the folder is gone, so that no other start judges it
// meanwhile.
bool isStale(int baseFd, const char* name, const struct stat& folder, int& lockFd) {
    const int folderFd = ::openat(baseFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folderFd < 0) {
        return false;
    }
    lockFd = ::openat(folderFd, privateFolderLockName, O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    ::close(folderFd);
    if (lockFd < 0) {
        return ::time(nullptr) - folder.st_mtime > unlockedFolderGraceSeconds;
    }
    if (::flock(lockFd, LOCK_EX | LOCK_NB) == 0) {
        return true;
    }
    ::close(lockFd);
    lockFd = -1;
    return false;
}

}  // namespace

int holdPrivateFolder(const QByteArray& folder) {
    const QByteArray path = folder + '/' + privateFolderLockName;
    const int fd =
        ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return -1;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void removeStalePrivateFolders(const QByteArray& base) {
    const int baseFd = ::open(base.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (baseFd < 0) {
        return;
    }
    DIR* dir = ::fdopendir(::dup(baseFd));
    if (!dir) {
        ::close(baseFd);
        return;
    }
    const QByteArray prefix = base.endsWith('/') ? base : base + '/';
    while (const dirent* entry = ::readdir(dir)) {
        if (!isPrivateFolderName(entry->d_name)) {
            continue;
        }
        struct stat folder {};
        if (::fstatat(baseFd, entry->d_name, &folder, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISDIR(folder.st_mode) || folder.st_uid != ::getuid()) {
            continue;
        }
        int lockFd = -1;
        if (isStale(baseFd, entry->d_name, folder, lockFd)) {
            removePrivateHome(prefix + entry->d_name);
        }
        if (lockFd >= 0) {
            ::close(lockFd);
        }
    }
    ::closedir(dir);
    ::close(baseFd);
}

}  // namespace app
