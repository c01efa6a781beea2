// JPEG through the IJG library (libjpeg-turbo here): sequential and progressive Huffman-coded
// pictures of 8-bit samples, colour, greyscale or CMYK, turned upright as their Exif
// orientation says.
#pragma once

#include <cstdint>
#include <span>

#include "pictures/decoders/DecodeResult.h"
#include "pictures/decoders/DrawnSize.h"
#include "pictures/decoders/PictureSize.h"

namespace pictures {

// With a drawn size, a picture far larger than it is decoded at the smallest of libjpeg's
// scales (1/8 to 8/8) that still covers it; maxPicturePixels then applies to that smaller
// picture. A budget below maxPicturePixels holds the full size the header declares, whatever
// the scale. Data that end early still give a picture, grey where they are missing, with
// `truncated` set; data that end too early for one (inside the header) give Truncated.
DecodeResult decodeJpeg(std::span<const std::uint8_t> data, DrawnSize drawnSize = {},
                        std::uint64_t maxPixels = maxPicturePixels);

}  // namespace pictures
