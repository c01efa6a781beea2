// PNG files put together chunk by chunk, with zlib for the image data and the CRCs, so that
// tests can make every kind of broken file.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "tests/pictures/builders/ByteWriter.h"

namespace picturetest {

inline constexpr std::uint8_t pngGrey = 0;
inline constexpr std::uint8_t pngTruecolour = 2;
inline constexpr std::uint8_t pngPalette = 3;
inline constexpr std::uint8_t pngGreyAlpha = 4;
inline constexpr std::uint8_t pngTruecolourAlpha = 6;

class BigEndianWriter {
  public:
    BigEndianWriter& u8(unsigned value) {
        bytes_.push_back(static_cast<std::uint8_t>(value));
        return *this;
    }
    BigEndianWriter& u16(unsigned value) { return u8(value >> 8 & 0xFF).u8(value & 0xFF); }
    BigEndianWriter& u32(std::uint32_t value) { return u16(value >> 16).u16(value & 0xFFFF); }
    BigEndianWriter& bytes(const Bytes& more) {
        bytes_.insert(bytes_.end(), more.begin(), more.end());
        return *this;
    }
    Bytes take() { return std::move(bytes_); }

  private:
    Bytes bytes_;
};

// A chunk: length, type, data and the CRC of type and data (off by one when `badCrc`).
inline Bytes pngChunk(std::string_view type, const Bytes& data, bool badCrc = false) {
    Bytes typeAndData(type.begin(), type.end());
    typeAndData.insert(typeAndData.end(), data.begin(), data.end());
    auto crc = static_cast<std::uint32_t>(
        crc32(0, typeAndData.data(), static_cast<uInt>(typeAndData.size())));
    if (badCrc) {
        crc ^= 1;
    }
    return BigEndianWriter()
        .u32(static_cast<std::uint32_t>(data.size()))
        .bytes(typeAndData)
        .u32(crc)
        .take();
}

inline Bytes pngHeader(std::uint32_t width, std::uint32_t height, std::uint8_t bitDepth,
                       std::uint8_t colourType, std::uint8_t interlace = 0) {
    return pngChunk("IHDR", BigEndianWriter()
                                .u32(width)
                                .u32(height)
                                .u8(bitDepth)
                                .u8(colourType)
                                .u8(0)
                                .u8(0)
                                .u8(interlace)
                                .take());
}

inline Bytes zlibCompressed(const Bytes& raw) {
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    Bytes out(size);
    if (compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK) {
        throw std::runtime_error("zlib could not compress");
    }
    out.resize(size);
    return out;
}

// The zlib stream of `count` zero bytes, compressed in pieces so that even gigabytes of
// zeros never sit in memory.
inline Bytes zlibZeros(std::uint64_t count) {
    z_stream stream{};
    if (deflateInit(&stream, 9) != Z_OK) {
        throw std::runtime_error("zlib could not start");
    }
    const Bytes zeros(1 << 20, 0);
    Bytes out;
    std::uint8_t buffer[1 << 16];
    std::uint64_t left = count;
    int flush = Z_NO_FLUSH;
    do {
        const auto piece = static_cast<uInt>(std::min<std::uint64_t>(left, zeros.size()));
        left -= piece;
        flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        stream.next_in = const_cast<Bytef*>(zeros.data());
        stream.avail_in = piece;
        do {
            stream.next_out = buffer;
            stream.avail_out = sizeof buffer;
            deflate(&stream, flush);
            out.insert(out.end(), buffer, buffer + (sizeof buffer - stream.avail_out));
        } while (stream.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&stream);
    return out;
}

// Signature, then the chunks as given.
inline Bytes pngFile(const std::vector<Bytes>& chunks) {
    Bytes file = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    for (const Bytes& chunk : chunks) {
        file.insert(file.end(), chunk.begin(), chunk.end());
    }
    return file;
}

inline Bytes pngEnd() {
    return pngChunk("IEND", {});
}

// Scanlines without filtering: each row is a 0 (filter None) and then its bytes.
inline Bytes unfilteredRows(const std::vector<Bytes>& rows) {
    Bytes raw;
    for (const Bytes& row : rows) {
        raw.push_back(0);
        raw.insert(raw.end(), row.begin(), row.end());
    }
    return raw;
}

}  // namespace picturetest
