/*
 * Multiplies header sizes with overflow checks and gates allocation on the pixel budget.
 * checkedProduct underlies both paddedRowBytes and checkPictureSize, and allocatePicture runs
 * checkPictureSize again before it sizes the pixel vector.
 */
#include "pictures/decoders/PictureSize.h"

namespace pictures {

namespace {

// Products above 2^62 are refused even when they fit in 64 bits, so adding 31 in paddedRowBytes
// cannot wrap.
constexpr std::uint64_t productLimit = std::uint64_t{1} << 62;

}  // namespace

std::optional<std::uint64_t> checkedProduct(std::uint64_t a, std::uint64_t b, std::uint64_t c) {
    std::uint64_t ab = 0;
    std::uint64_t abc = 0;
    if (__builtin_mul_overflow(a, b, &ab) || __builtin_mul_overflow(ab, c, &abc) ||
        abc > productLimit) {
        return std::nullopt;
    }
    return abc;
}

std::optional<std::uint64_t> paddedRowBytes(std::uint64_t width, std::uint64_t bitsPerPixel) {
    const std::optional<std::uint64_t> bits = checkedProduct(width, bitsPerPixel);
    if (!bits) {
        return std::nullopt;
    }
    // Rounds the bits up to whole 32-bit words, 4 bytes each: width 5 at 24 bits is 120 bits, (120
    // + 31) / 32 = 4 words, 16 bytes.
    return (*bits + 31) / 32 * 4;
}

DecodeError checkPictureSize(std::int64_t width, std::int64_t height, std::uint64_t maxPixels) {
    // Rejected before the casts to unsigned, which would turn -1 into a huge value.
    if (width < 1 || height < 1) {
        return DecodeError::BadHeader;
    }
    const std::optional<std::uint64_t> pixels =
        checkedProduct(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height));
    if (!pixels || *pixels > pixelBudget(maxPixels)) {
        return DecodeError::TooManyPixels;
    }
    return DecodeError::Ok;
}

std::optional<raster::Picture> allocatePicture(raster::PictureKind kind, std::int64_t width,
                                               std::int64_t height, std::uint32_t fill,
                                               std::uint64_t maxPixels) {
    if (checkPictureSize(width, height, maxPixels) != DecodeError::Ok) {
        return std::nullopt;
    }
    raster::Picture picture;
    picture.kind = kind;
    // The casts cannot overflow: the budget of at most 100 million pixels bounds each side.
    picture.width = static_cast<int>(width);
    picture.height = static_cast<int>(height);
    picture.pixels.assign(
        static_cast<std::size_t>(
            *checkedProduct(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height))),
        fill);
    return picture;
}

}  // namespace pictures
