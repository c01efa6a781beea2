// GIF files with real LZW-compressed image data, for the tests and the benchmark.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "assets/generate/pictures/GifLzw.h"
#include "tests/pictures/builders/ByteWriter.h"

namespace picturetest {

// Splits the data into sub-blocks, each a length byte from 1 to 255 followed by that many bytes,
// then a zero-length block as terminator. For example, 600 bytes give blocks of 255, 255 and 90,
// then 0; empty data give only the terminator.
inline void writeSubBlocks(ByteWriter& out, const Bytes& data) {
    for (std::size_t at = 0; at < data.size(); at += 255) {
        const std::size_t length = std::min<std::size_t>(255, data.size() - at);
        out.u8(static_cast<unsigned>(length));
        out.data().insert(out.data().end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                          data.begin() + static_cast<std::ptrdiff_t>(at + length));
    }
    out.u8(0);
}

// When interlaced, indexes must hold width times height entries, since writeImage copies whole
// rows out of them; otherwise they are compressed as given.
struct GifImage {
    std::uint16_t left = 0;
    std::uint16_t top = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    bool interlaced = false;
    std::vector<std::uint32_t> localTable;  // 0xRRGGBB; empty: none
    std::vector<std::uint8_t> indexes;      // rows from the top, in picture order
    // Written as the byte before the image data and passed to the LZW compressor as its starting
    // code size.
    int minCodeSize = 8;
};

struct GifRecipe {
    std::string version = "GIF89a";
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::vector<std::uint32_t> globalTable;  // 0xRRGGBB; empty: none
    std::uint8_t backgroundIndex = 0;
    std::vector<Bytes> blocksBeforeImage;  // extensions, as written
    std::vector<GifImage> images;
    bool trailer = true;
};

// Bits 0 to 2 of a table's flags: the table holds 2 to the power of (value + 1) entries.
inline unsigned tableSizeBits(std::size_t entries) {
    // Finds the smallest value whose table, 2 << bits, holds all entries, capped at 7 (256
    // entries). For 5 entries: 2 and 4 are too few, so bits is 2 and the table has 8; empty, one
    // or two entries give 0.
    unsigned bits = 0;
    while ((std::size_t{2} << bits) < entries && bits < 7) {
        ++bits;
    }
    return bits;
}

inline void writeColourTable(ByteWriter& out, const std::vector<std::uint32_t>& table) {
    // The table is padded with black entries up to its power of two; entries past 256 are not
    // written.
    const std::size_t entries = std::size_t{2} << tableSizeBits(table.size());
    for (std::size_t i = 0; i < entries; ++i) {
        const std::uint32_t rgb = i < table.size() ? table[i] : 0;
        out.u8(rgb >> 16 & 0xFF).u8(rgb >> 8 & 0xFF).u8(rgb & 0xFF);
    }
}

// The rows of an interlaced image in file order: passes from rows 0, 4, 2, 1 by 8, 8, 4, 2.
inline std::vector<int> interlacedRowOrder(int height) {
    std::vector<int> order;
    const int starts[] = {0, 4, 2, 1};
    const int steps[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
        for (int row = starts[pass]; row < height; row += steps[pass]) {
            order.push_back(row);
        }
    }
    return order;
}

inline void writeImage(ByteWriter& out, const GifImage& image) {
    out.u8(0x2C).u16(image.left).u16(image.top).u16(image.width).u16(image.height);
    // 0x40 marks interlacing; 0x80 marks a local table, whose size goes in the low three bits.
    unsigned flags = image.interlaced ? 0x40 : 0;
    if (!image.localTable.empty()) {
        flags |= 0x80 | tableSizeBits(image.localTable.size());
    }
    out.u8(flags);
    if (!image.localTable.empty()) {
        writeColourTable(out, image.localTable);
    }
    // Interlaced images are reordered into file order before compression, so indexes stay in
    // picture order.
    std::vector<std::uint8_t> fileOrder = image.indexes;
    if (image.interlaced) {
        fileOrder.clear();
        for (int row : interlacedRowOrder(image.height)) {
            const auto first =
                image.indexes.begin() + static_cast<std::ptrdiff_t>(row) * image.width;
            fileOrder.insert(fileOrder.end(), first, first + image.width);
        }
    }
    out.u8(static_cast<unsigned>(image.minCodeSize));
    writeSubBlocks(out, pictures_gen::compressLzw(fileOrder, image.minCodeSize));
}

inline Bytes gifFile(const GifRecipe& recipe) {
    ByteWriter out;
    out.text(recipe.version).u16(recipe.width).u16(recipe.height);
    // A global table adds 0x80 and its size bits to these flags.
    unsigned flags = 0x70;  // 8 bits of colour resolution
    if (!recipe.globalTable.empty()) {
        flags |= 0x80 | tableSizeBits(recipe.globalTable.size());
    }
    // The zero after the background index is the pixel aspect ratio byte.
    out.u8(flags).u8(recipe.backgroundIndex).u8(0);
    if (!recipe.globalTable.empty()) {
        writeColourTable(out, recipe.globalTable);
    }
    for (const Bytes& block : recipe.blocksBeforeImage) {
        out.bytes(block);
    }
    for (const GifImage& image : recipe.images) {
        writeImage(out, image);
    }
    // Leaving the trailer out lets tests build files that end early.
    if (recipe.trailer) {
        out.u8(0x3B);
    }
    return out.take();
}

inline Bytes graphicControlExtension(std::uint8_t transparentIndex) {
    // Introducer 0x21, label 0xF9, block size 4, flags 0x01 (transparent index present), a delay
    // of 10 as two bytes, the transparent index, then the block terminator.
    return ByteWriter().bytes({0x21, 0xF9, 4, 0x01, 10, 0, transparentIndex, 0}).take();
}

inline Bytes loopingApplicationExtension() {
    ByteWriter out;
    // One 3-byte sub-block, 1 then a loop count of 0 in two bytes, then the terminator.
    out.u8(0x21).u8(0xFF).u8(11).text("NETSCAPE2.0").bytes({3, 1, 0, 0, 0});
    return out.take();
}

inline Bytes commentExtension(const std::string& text) {
    ByteWriter out;
    out.u8(0x21).u8(0xFE);
    // Long text is split into 255-byte sub-blocks.
    writeSubBlocks(out, Bytes(text.begin(), text.end()));
    return out.take();
}

}  // namespace picturetest
