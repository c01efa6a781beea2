/*
 * Holds a single decoded result behind a mutex: keep replaces it, and find returns a copy only
 * when both the bytes and the drawn size match exactly.
 */
#include "pictures/decoders/DecodeMemo.h"

#include <algorithm>

namespace pictures {

namespace {

bool sameSize(DrawnSize a, DrawnSize b) {
    return a.width == b.width && a.height == b.height;
}

std::size_t pixelCount(const DecodeResult& result) {
    return result.picture ? result.picture->pixels.size() : 0;
}

}  // namespace

std::optional<DecodeResult> DecodeMemo::find(std::span<const std::uint8_t> bytes,
                                             DrawnSize drawnSize) const {
    std::lock_guard lock(mutex_);
    // std::equal over both ranges also fails when the lengths differ, so a file that grew or
    // shrank never matches.
    if (!result_ || !sameSize(drawnSize, drawnSize_) ||
        !std::equal(bytes.begin(), bytes.end(), bytes_.begin(), bytes_.end())) {
        return std::nullopt;
    }
    return result_;
}

void DecodeMemo::keep(std::span<const std::uint8_t> bytes, DrawnSize drawnSize,
                      const DecodeResult& result) {
    // Decided before taking the lock, since it reads only the arguments.
    const bool fits = bytes.size() <= maxKeptBytes && pixelCount(result) <= maxKeptPixels;
    std::lock_guard lock(mutex_);
    if (!fits) {
        // Nothing stale stays behind, and the memory of the last one is given back.
        bytes_ = {};
        result_.reset();
        return;
    }
    // The bytes are copied because the caller's span need not outlive this call.
    bytes_.assign(bytes.begin(), bytes.end());
    drawnSize_ = drawnSize;
    result_ = result;
}

}  // namespace pictures
