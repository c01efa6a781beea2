/*
 * Reads the 40-byte bitmap information header field by field, in order, through a bounds-checked
 * little-endian reader.
 */
#include "pictures/decoders/DibInfoHeader.h"

#include "pictures/decoders/ByteReader.h"

namespace pictures {

DecodeError readDibInfoHeader(std::span<const std::uint8_t> data, std::size_t offset,
                              DibInfoHeader& header) {
    ByteReader reader(data);
    std::uint16_t planes = 0;
    std::uint16_t bitsPerPixel = 0;
    std::uint32_t imageBytes = 0;
    std::int32_t pixelsPerMetre = 0;
    // The reads cover only 36 bytes; the last field (colours important) is never read, so the
    // remaining() test is what demands the whole 40. Planes, image size and both resolutions are
    // read only to step past them, the two resolutions into one variable.
    if (!reader.seek(offset) || reader.remaining() < dibInfoHeaderBytes ||
        !reader.u32le(header.headerBytes) || !reader.i32le(header.width) ||
        !reader.i32le(header.height) || !reader.u16le(planes) || !reader.u16le(bitsPerPixel) ||
        !reader.u32le(header.compression) || !reader.u32le(imageBytes) ||
        !reader.i32le(pixelsPerMetre) || !reader.i32le(pixelsPerMetre) ||
        !reader.u32le(header.coloursUsed)) {
        return DecodeError::Truncated;
    }
    header.bitsPerPixel = bitsPerPixel;
    return DecodeError::Ok;
}

}  // namespace pictures
