/*
 * Makes a folder refuse writes by one of two routes, chosen by the effective user. As root, a
 * small tmpfs is mounted over the folder, filled, and then remounted read-only. Otherwise the file
 * and the folder lose their write bits. The destructor undoes whichever route make took, going by
 * the mounted_ and locked_ flags that make set.
 */
#include "tests/support/ReadOnlyFolder.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

namespace testsupport {

namespace {

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace

ReadOnlyFolder::ReadOnlyFolder(const QString& folder) : folder_(QFile::encodeName(folder)) {}

// The detach flag unmounts lazily, so the mount is removed even while something still holds it;
// the folder's own earlier contents show again.
ReadOnlyFolder::~ReadOnlyFolder() {
    if (mounted_) {
        ::umount2(folder_.constData(), MNT_DETACH);
    } else if (locked_) {
        ::chmod(folder_.constData(), 0755);
    }
}

bool ReadOnlyFolder::make(const QString& name, const QByteArray& bytes) {
    const QString file = QFile::decodeName(folder_) + u'/' + name;
    // Without root, only permission bits are used, since root would ignore them.
    if (::geteuid() != 0) {
        // The file too: a file the user may write would be written in place.
        locked_ = name.isEmpty() ||
                  (writeFile(file, bytes) && ::chmod(QFile::encodeName(file), 0400) == 0);
        // The folder is locked only after its file is in place: with 0555 set first, the file
        // could not be created. Restoring sets 0755, not the folder's earlier mode.
        locked_ = locked_ && ::chmod(folder_.constData(), 0555) == 0;
        return locked_;
    }
    // The tmpfs hides what the folder held and starts empty, capped at one megabyte.
    if (::mount("tmpfs", folder_.constData(), "tmpfs", 0, "size=1m") != 0) {
        return false;
    }
    mounted_ = true;
    // The file is written while the tmpfs is still writable, and the remount then makes it
    // read-only. mounted_ is already true, so the destructor unmounts even when the write or
    // remount fails.
    return (name.isEmpty() || writeFile(file, bytes)) &&
           ::mount("tmpfs", folder_.constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=1m") == 0;
}

}  // namespace testsupport
