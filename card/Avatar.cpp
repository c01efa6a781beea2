#include "card/Avatar.h"

#include <QFile>
#include <string>

#include "assets/Assets.h"
#include "files/FileExists.h"
#include "pictures/decoders/DecodeMemo.h"
#include "pictures/decoders/LoadPicture.h"

namespace card {

namespace {

// Every card of this process draws its avatar through one memo: typing into a card whose
// avatar is a big photo decodes the photo once, not at every keystroke.
pictures::DecodeMemo& avatarMemo() {
    static pictures::DecodeMemo memo;
    return memo;
}

}  // namespace

std::optional<raster::Picture> loadAvatar(const QString& path, pictures::DrawnSize drawnSize) {
    // The default stands in only when nothing of that name exists: an entry that does not
    // decode (a folder, a wildcard mask, a damaged file) gives none, and the box stays empty.
    const std::string nativePath = QFile::encodeName(path).toStdString();
    if (files::fileExists(nativePath)) {
        return pictures::decodeFile(nativePath, drawnSize, avatarMemo()).picture;
    }
    return pictures::loadPictureBytes(assets::defaultAvatar());
}

}  // namespace card
