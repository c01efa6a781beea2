// The avatar a card shows.
#pragma once

#include <QString>
#include <optional>

#include "pictures/decoders/DrawnSize.h"
#include "raster/Picture.h"

namespace card {

// The picture named by `path` (taken unchanged) when the file system has an entry of that
// name, which may give none; otherwise the built-in default avatar. Given the size the avatar
// is drawn at, a photo far larger than it comes decoded smaller (pictures::DrawnSize.h). The file
// is read at every call, and decoded again only when its bytes differ from the last call's
// (pictures::DecodeMemo.h).
std::optional<raster::Picture> loadAvatar(const QString& path, pictures::DrawnSize drawnSize = {});

}  // namespace card
