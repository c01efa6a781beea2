#include "app/PrivateHome.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace app {

namespace {

// Chromium's certificate database: what Chromium would make there has to be made in the
// private home, so the user's own one stays out of sight.
constexpr char certificateDatabase[] = ".pki";

bool isDotOrDotDot(const char* name) {
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

// Links every entry of `home` (an open folder) into the folder `placeFd`. Names are bytes to
// the file system, so they are passed on as read, whatever characters they hold.
bool linkEntries(DIR* home, const QByteArray& homePath, int placeFd) {
    const QByteArray prefix = homePath.endsWith('/') ? homePath : homePath + '/';
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(home);
        if (!entry) {
            return errno == 0;
        }
        if (isDotOrDotDot(entry->d_name) || std::strcmp(entry->d_name, certificateDatabase) == 0) {
            continue;
        }
        const QByteArray target = prefix + entry->d_name;
        if (::symlinkat(target.constData(), placeFd, entry->d_name) != 0) {
            return false;
        }
    }
}

int removeEntry(const char* path, const struct stat*, int, FTW*) {
    ::remove(path);
    return 0;  // on with the rest: what cannot go stays, the rest goes all the same
}

}  // namespace

bool makeLinkedHome(const QByteArray& home, const QByteArray& place) {
    if (::mkdir(place.constData(), 0700) != 0) {
        return false;
    }
    DIR* homeFolder = ::opendir(home.constData());
    const int placeFd = ::open(place.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool made = homeFolder && placeFd >= 0 && linkEntries(homeFolder, home, placeFd);
    if (homeFolder) {
        ::closedir(homeFolder);
    }
    if (placeFd >= 0) {
        ::close(placeFd);
    }
    if (!made) {
        removePrivateHome(place);
    }
    return made;
}

bool usePrivateHome(const QByteArray& place) {
    // A relative name would give links that lead nowhere from where they stand; a name that
    // is no folder, or one that cannot be listed, gives no links.
    const char* value = ::getenv("HOME");
    if (!value || value[0] != '/' || !makeLinkedHome(QByteArray(value), place)) {
        return false;
    }
    return ::setenv("HOME", place.constData(), 1) == 0;
}

void removePrivateHome(const QByteArray& place) {
    // Deepest first, and a link is removed as a link.
    ::nftw(place.constData(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

}  // namespace app
