// PNG through libspng: every colour type and bit depth, interlaced or not, with transparency
// (an alpha channel or a tRNS chunk) kept as the picture's alpha.
#pragma once

#include <cstdint>
#include <span>

#include "pictures/decoders/DecodeResult.h"
#include "pictures/decoders/PictureSize.h"

namespace pictures {

// `kind` is the picture's kind: Png for a PNG file, Ico or Cur for an icon image stored as
// PNG.
DecodeResult decodePng(std::span<const std::uint8_t> data, raster::PictureKind kind,
                       std::uint64_t maxPixels = maxPicturePixels);

}  // namespace pictures
