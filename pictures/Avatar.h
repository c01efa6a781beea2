// The avatar a card shows.
#pragma once

#include <QString>
#include <optional>

#include "raster/Picture.h"

namespace pictures {

// The picture named by `path` (taken unchanged) when the file system has an entry of that
// name, which may give none; otherwise the built-in default avatar.
std::optional<raster::Picture> loadAvatar(const QString& path);

}  // namespace pictures
