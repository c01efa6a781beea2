// ICO and CUR: one image of an icon or cursor file, chosen from its directory, with its mask.
#pragma once

#include <cstdint>
#include <span>

#include "pictures/decoders/DecodeResult.h"
#include "pictures/decoders/PictureSize.h"

namespace pictures {

// `kind` is Ico or Cur, as told by the file's type field.
// The size of the image chosen (read from its own header) is what counts against `maxPixels`.
DecodeResult decodeIcon(std::span<const std::uint8_t> data, raster::PictureKind kind,
                        std::uint64_t maxPixels = maxPicturePixels);

}  // namespace pictures
