// A home folder of the program's own, inside its private folder, that shows the user's.
#pragma once

#include <QByteArray>

namespace app {

// Makes the folder `place` (which must not exist) and in it a symbolic link to every entry of
// `home`, but Chromium's certificate database (.pki). True when all of it was made; otherwise
// nothing of it is left.
bool makeLinkedHome(const QByteArray& home, const QByteArray& place);

// Points HOME at a linked home made at `place` from the folder HOME names now: what reads the
// user's files through HOME still finds them, and what makes a new entry there (Chromium, which
// makes ~/.pki/nssdb at its first certificate check and offers no way to put it elsewhere)
// makes it in `place`. Leaves HOME as it is, and gives false, when HOME names no folder
// (unset, empty, relative, missing, unreadable) or the linked home cannot be made. Call it
// before any thread exists: other threads may read the environment at any time.
bool usePrivateHome(const QByteArray& place);

// Removes `place` and all it holds without following a link: the links' targets stay, and so
// do names Qt could not spell.
void removePrivateHome(const QByteArray& place);

}  // namespace app
