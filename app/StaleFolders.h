// Private folders left behind by a run that was killed, found and removed at the next start.
#pragma once

#include <QByteArray>

namespace app {

// The name of the lock file in a private folder: held (flock) by the run that made the folder
// for as long as it lives, and let go by the kernel when that run ends in any way.
constexpr char privateFolderLockName[] = "lock";

// Takes the lock of the private folder `folder` for this run; the descriptor, kept open for
// the program's life, or -1.
int holdPrivateFolder(const QByteArray& folder);

// Removes from `base` every private folder (namecard-XXXXXX) of this user whose run is gone:
// its lock can be taken, or it has no lock file and is older than a start could take to make
// one. A link is removed as a link, never followed. Folders of other users, links named like
// a folder, and other names stay.
void removeStalePrivateFolders(const QByteArray& base);

}  // namespace app
