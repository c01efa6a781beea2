#include "PngWriter.h"

#include <zlib.h>

namespace pictures_gen {
namespace {

// PNG numbers are big-endian, unlike everything else the generators write.
void putBig32(Bytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        put8(out, (v >> shift) & 0xFF);
    }
}

void putChunk(Bytes& out, std::string_view type, const Bytes& data) {
    putBig32(out, std::uint32_t(data.size()));
    const std::size_t typeAt = out.size();
    putText(out, type);
    out.insert(out.end(), data.begin(), data.end());
    // The CRC covers the type and the data, not the length.
    const uLong crc = crc32(0, out.data() + typeAt, uInt(out.size() - typeAt));
    putBig32(out, std::uint32_t(crc));
}

}  // namespace

Bytes pngFile(int width, int height, const Bytes& rgba) {
    // Each row starts with its filter type: 0, none.
    const std::size_t rowBytes = std::size_t(width) * 4;
    Bytes filtered;
    for (int y = 0; y < height; ++y) {
        put8(filtered, 0);
        const auto row = rgba.begin() + std::ptrdiff_t(y * rowBytes);
        filtered.insert(filtered.end(), row, row + std::ptrdiff_t(rowBytes));
    }
    uLongf packedSize = compressBound(uLong(filtered.size()));
    Bytes packed(packedSize);
    if (compress2(packed.data(), &packedSize, filtered.data(), uLong(filtered.size()), 9) != Z_OK) {
        return {};
    }
    packed.resize(packedSize);

    Bytes header;
    putBig32(header, std::uint32_t(width));
    putBig32(header, std::uint32_t(height));
    put8(header, 8);  // bits per sample
    put8(header, 6);  // colour type: RGBA
    put8(header, 0);  // deflate
    put8(header, 0);  // adaptive filtering
    put8(header, 0);  // not interlaced

    Bytes out;
    putText(out, "\x89PNG\r\n\x1a\n");
    putChunk(out, "IHDR", header);
    putChunk(out, "IDAT", packed);
    putChunk(out, "IEND", {});
    return out;
}

}  // namespace pictures_gen
