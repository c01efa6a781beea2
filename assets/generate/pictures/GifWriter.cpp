/*
 * Writes a GIF89a stream: header, logical screen, global colour table, optional endless-loop
 * extension, each image, then the 0x3B trailer. Each image writes an optional graphic control
 * block, then its descriptor and LZW data split into sub-blocks.
 */
#include "GifWriter.h"

#include <algorithm>

#include "GifLzw.h"

namespace pictures_gen {
namespace {

// Eight-bit codes let the indices use every byte value, matching the 256-entry global table.
constexpr int minimumCodeSize = 8;

// Splits the compressed stream into sub-blocks of at most 255 bytes, ended by an empty one.
void putSubBlocks(Bytes& out, const Bytes& data) {
    // Data of 600 bytes becomes blocks of 255, 255 and 90, each led by its length, then the zero
    // terminator.
    for (std::size_t at = 0; at < data.size(); at += 255) {
        const std::size_t n = std::min<std::size_t>(255, data.size() - at);
        put8(out, unsigned(n));
        out.insert(out.end(), data.begin() + std::ptrdiff_t(at),
                   data.begin() + std::ptrdiff_t(at + n));
    }
    put8(out, 0);
}

void putColourTable(Bytes& out, const Palette& palette) {
    for (const Colour8& c : palette) {
        put8(out, c.r);
        put8(out, c.g);
        put8(out, c.b);
    }
}

// An application extension whose 3-byte sub-block holds id 1 and a 16-bit repeat count.
void putLoopExtension(Bytes& out) {
    put8(out, 0x21);
    put8(out, 0xFF);
    put8(out, 11);
    putText(out, "NETSCAPE2.0");
    put8(out, 3);
    put8(out, 1);
    put16(out, 0);  // 0 repetitions: forever
    put8(out, 0);
}

void putGraphicControl(Bytes& out, const GifControl& control) {
    put8(out, 0x21);
    put8(out, 0xF9);
    put8(out, 4);
    const bool transparent = control.transparentIndex >= 0;
    // Bits 2–4 hold the disposal method and bit 0 says whether transparentIndex applies. The delay
    // that follows is in hundredths of a second.
    put8(out, unsigned((control.disposal & 7) << 2) | (transparent ? 1u : 0u));
    put16(out, unsigned(control.delay));
    put8(out, transparent ? unsigned(control.transparentIndex) : 0u);
    put8(out, 0);
}

void putImage(Bytes& out, const GifImage& image) {
    if (image.control) {
        putGraphicControl(out, *image.control);
    }
    put8(out, 0x2C);
    put16(out, unsigned(image.box.left));
    put16(out, unsigned(image.box.top));
    // The box's bounds are inclusive, so left 0 and right 31 give a width of 32.
    put16(out, unsigned(image.box.right - image.box.left + 1));
    put16(out, unsigned(image.box.bottom - image.box.top + 1));
    put8(out, 0);  // no local table, not interlaced
    put8(out, minimumCodeSize);
    putSubBlocks(out, compressLzw(image.indices, minimumCodeSize));
}

}  // namespace

Bytes encodeGif(const GifFile& gif) {
    Bytes out;
    putText(out, "GIF89a");
    put16(out, unsigned(gif.width));
    put16(out, unsigned(gif.height));
    // A global table of 256 entries (size field 7), 8 bits per primary.
    put8(out, 0x80 | (7 << 4) | 7);
    put8(out, 0);  // background colour index
    put8(out, 0);  // square pixels
    putColourTable(out, gif.palette);
    if (gif.loopForever) {
        putLoopExtension(out);
    }
    for (const GifImage& image : gif.images) {
        putImage(out, image);
    }
    put8(out, 0x3B);
    return out;
}

}  // namespace pictures_gen
