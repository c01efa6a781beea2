// Telling a picture's kind from its first bytes: 6 of them, or 8 for PNG's signature.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "raster/Picture.h"

namespace pictures {

// Data shorter than this are never a picture.
inline constexpr std::size_t kindBytes = 6;
// The most bytes the kind decision ever looks at.
inline constexpr std::size_t headBytes = 8;

inline constexpr std::uint8_t pngSignature[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// True when `data` begin with PNG's 8-byte signature.
bool startsWithPngSignature(std::span<const std::uint8_t> data);

// The kind the first bytes select, or none. `head` holds the first headBytes bytes of the
// data, or all of them when the data are shorter; fewer than kindBytes select nothing.
std::optional<raster::PictureKind> detectPictureKind(std::span<const std::uint8_t> head);

}  // namespace pictures
