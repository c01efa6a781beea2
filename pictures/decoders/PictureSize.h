// The one place where sizes taken from headers are multiplied. Every width * height * channels
// product goes through here, checked for overflow, and pictures are only allocated after
// their size passed the pixel cap.
#pragma once

#include <cstdint>
#include <optional>

#include "pictures/decoders/DecodeError.h"
#include "raster/Picture.h"

namespace pictures {

// No picture larger than this is ever allocated (400 MB of pixels). It is also the default
// pixel budget of a decode, and the most a caller's budget can be: a larger budget counts as
// this one.
inline constexpr std::uint64_t maxPicturePixels = 100'000'000;

// A caller's pixel budget, brought within maxPicturePixels.
constexpr std::uint64_t pixelBudget(std::uint64_t maxPixels) {
    return maxPixels < maxPicturePixels ? maxPixels : maxPicturePixels;
}

// a * b * c, or none when the product does not fit in 62 bits.
std::optional<std::uint64_t> checkedProduct(std::uint64_t a, std::uint64_t b, std::uint64_t c = 1);

// Bytes in one row of `width` pixels of `bitsPerPixel` bits, padded to a multiple of 4 bytes
// as BMP and icon rows are; none on overflow.
std::optional<std::uint64_t> paddedRowBytes(std::uint64_t width, std::uint64_t bitsPerPixel);

// Ok when a picture of width x height may be made: both at least 1 (BadHeader), at most
// `maxPixels` in all, and never more than maxPicturePixels (TooManyPixels). Decoders call it
// with the sizes of the header, before they allocate anything.
DecodeError checkPictureSize(std::int64_t width, std::int64_t height,
                             std::uint64_t maxPixels = maxPicturePixels);

// A picture of the checked size with every pixel set to `fill`; none when the size did not
// pass checkPictureSize with the same budget (a bug of the caller).
std::optional<raster::Picture> allocatePicture(raster::PictureKind kind, std::int64_t width,
                                               std::int64_t height,
                                               std::uint32_t fill = 0xFF000000u,
                                               std::uint64_t maxPixels = maxPicturePixels);

}  // namespace pictures
