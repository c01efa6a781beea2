// The bitmap information header (BITMAPINFOHEADER) that opens a device-independent bitmap:
// after the 14-byte file header of a BMP file, and at the start of each icon image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "pictures/decoders/DecodeError.h"

namespace pictures {

// Its 40 bytes, little-endian. Later versions (V4, V5) are longer and begin the same way.
inline constexpr std::uint32_t dibInfoHeaderBytes = 40;

struct DibInfoHeader {
    std::uint32_t headerBytes = 0;  // the header's own size field
    std::int32_t width = 0;
    std::int32_t height = 0;  // negative for rows stored top-down; doubled in icon images
    int bitsPerPixel = 0;
    std::uint32_t compression = 0;
    std::uint32_t coloursUsed = 0;
};

// Reads the header that starts `offset` bytes into `data`: Truncated when its 40 bytes are not
// all there. The fields are taken as written; each format checks them by its own rules.
DecodeError readDibInfoHeader(std::span<const std::uint8_t> data, std::size_t offset,
                              DibInfoHeader& header);

}  // namespace pictures
