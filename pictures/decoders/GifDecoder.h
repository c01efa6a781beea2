// GIF87a and GIF89a: the first image, at the size of the logical screen.
#pragma once

#include <cstdint>
#include <span>

#include "pictures/decoders/DecodeResult.h"
#include "pictures/decoders/PictureSize.h"

namespace pictures {

// The logical screen is what counts against `maxPixels`; the image's own size must fit it too.
DecodeResult decodeGif(std::span<const std::uint8_t> data,
                       std::uint64_t maxPixels = maxPicturePixels);

}  // namespace pictures
