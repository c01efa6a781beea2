// Remembering the last picture decoded from a file.
//
// A card is redrawn at every keystroke and reads its avatar file each time, so that a file
// changed on disk shows at once. Decoding is what costs (a 12-megapixel photo takes far longer
// than a frame even when decoded small): the memo keeps the last file's bytes with what they
// gave, and the same bytes read again for the same drawn size give that result without a
// decode. Any change to the file, however small, decodes it anew.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "pictures/decoders/DecodeResult.h"
#include "pictures/decoders/DrawnSize.h"

namespace pictures {

class DecodeMemo {
  public:
    // Larger files, and larger pictures, are decoded every time rather than held in memory.
    static constexpr std::size_t maxKeptBytes = 32 * 1024 * 1024;
    static constexpr std::size_t maxKeptPixels = 8 * 1024 * 1024;

    // What the same bytes gave for the same drawn size, when they are the ones kept.
    std::optional<DecodeResult> find(std::span<const std::uint8_t> bytes,
                                     DrawnSize drawnSize) const;

    // Keeps `result` as what `bytes` give for `drawnSize`, in place of what was kept before
    // (which is forgotten when these are too large to keep).
    void keep(std::span<const std::uint8_t> bytes, DrawnSize drawnSize, const DecodeResult& result);

  private:
    mutable std::mutex mutex_;
    std::vector<std::uint8_t> bytes_;
    DrawnSize drawnSize_;
    std::optional<DecodeResult> result_;
};

}  // namespace pictures
