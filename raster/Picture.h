// A decoded picture, ready to be drawn on a DrawPanel.
//
// Plain C++ on purpose: the decoders that make pictures use no Qt, and the drawing surface
// wraps the pixels without copying them.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace raster {

enum class PictureKind { Jpeg, Bmp, Ico, Cur, Gif, Pcx8, Pcx1, Png };

// The name the command line prints for a kind: JPEG, BMP, ICO, CUR, GIF, PCX8, PCX1, PNG.
std::string_view pictureKindName(PictureKind kind);

struct Picture {
    PictureKind kind = PictureKind::Bmp;
    int width = 0;
    int height = 0;
    // width * height pixels, rows from the top, each 0xAARRGGBB, not premultiplied. Alpha is
    // 0xFF everywhere unless hasMask is set (icons, cursors, PNGs with transparency): then 0x00
    // marks the pixels the mask makes transparent, and an alpha channel (32-bit icons, PNG)
    // may give values in between.
    std::vector<std::uint32_t> pixels;
    bool hasMask = false;
};

}  // namespace raster
