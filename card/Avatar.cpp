#include "pictures/Avatar.h"

#include <QFile>

#include "assets/Assets.h"
#include "pictures/FileExists.h"
#include "pictures/decoders/DecodeMemo.h"
#include "pictures/decoders/LoadPicture.h"

namespace pictures {

namespace {

// Every card of this process draws its avatar through one memo: typing into a card whose
// avatar is a big photo decodes the photo once, not at every keystroke.
DecodeMemo& avatarMemo() {
    static DecodeMemo memo;
    return memo;
}

}  // namespace

std::optional<raster::Picture> loadAvatar(const QString& path, DrawnSize drawnSize) {
    // The default stands in only when nothing of that name exists: an entry that does not
    // decode (a folder, a wildcard mask, a damaged file) gives none, and the box stays empty.
    if (fileExists(path)) {
        return decodeFile(QFile::encodeName(path).toStdString(), drawnSize, avatarMemo()).picture;
    }
    return loadPictureBytes(assets::defaultAvatar());
}

}  // namespace pictures
