// BMP: uncompressed Windows bitmaps of 1, 4, 8, 24 and 32 bits per pixel.
#pragma once

#include <cstdint>
#include <span>

#include "pictures/decoders/DecodeResult.h"
#include "pictures/decoders/PictureSize.h"

namespace pictures {

DecodeResult decodeBmp(std::span<const std::uint8_t> data,
                       std::uint64_t maxPixels = maxPicturePixels);

}  // namespace pictures
