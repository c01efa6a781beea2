// The window icon: one 32 x 32 16-colour image with its transparency mask.
#include <gtest/gtest.h>

#include "GifWalker.h"
#include "assets/Assets.h"
#include "pictures/decoders/LoadPicture.h"

namespace assets_test {
namespace {

constexpr int size = 32;
constexpr std::size_t dibOffset = 22;
constexpr std::size_t paletteOffset = dibOffset + 40;
constexpr std::size_t colourOffset = paletteOffset + 64;
constexpr std::size_t maskOffset = colourOffset + 512;

int u16(assets::Bytes b, std::size_t at) {
    return b[at] | b[at + 1] << 8;
}
long u32(assets::Bytes b, std::size_t at) {
    return u16(b, at) | long(u16(b, at + 2)) << 16;
}

// Pixel (x, y), y downwards; the rows are stored bottom-up.
int colourIndex(assets::Bytes icon, int x, int y) {
    const std::uint8_t pair = icon[colourOffset + std::size_t(size - 1 - y) * 16 + x / 2];
    return x % 2 == 0 ? pair >> 4 : pair & 0xF;
}

bool transparent(assets::Bytes icon, int x, int y) {
    return (icon[maskOffset + std::size_t(size - 1 - y) * 4 + x / 8] >> (7 - x % 8)) & 1;
}

Rgb colour(assets::Bytes icon, int x, int y) {
    const std::size_t at = paletteOffset + std::size_t(colourIndex(icon, x, y)) * 4;
    return {icon[at + 2], icon[at + 1], icon[at]};
}

// The icon's header fields agree with one another and with the data: one image whose
// directory entry, bitmap header and byte count all describe the same 32 x 32 picture of
// 4-bit colour rows and 1-bit mask rows.
TEST(WindowIcon, HeaderFieldsDescribeTheDataThatFollows) {
    const assets::Bytes icon = assets::windowIcon();
    ASSERT_GE(icon.size(), dibOffset + 40);
    EXPECT_EQ(u16(icon, 0), 0);
    EXPECT_EQ(u16(icon, 2), 1) << "type: icon";
    ASSERT_EQ(u16(icon, 4), 1) << "image count";
    const long imageBytes = u32(icon, 14);
    const long imageOffset = u32(icon, 18);
    EXPECT_EQ(imageOffset, 6 + 16) << "the image follows the one directory entry";
    EXPECT_EQ(imageOffset + imageBytes, long(icon.size()));
    const int width = icon[6], height = icon[7], bits = u16(icon, 12);
    EXPECT_EQ(icon[8], 1 << bits) << "colour count for the bit depth";
    EXPECT_EQ(u32(icon, dibOffset + 4), width);
    EXPECT_EQ(u32(icon, dibOffset + 8), 2 * height) << "colour rows and mask rows";
    EXPECT_EQ(u16(icon, dibOffset + 14), bits);
    EXPECT_EQ(u32(icon, dibOffset + 16), 0) << "uncompressed";
    // Rows are padded to 4 bytes.
    const long colourRow = (long(width) * bits + 31) / 32 * 4;
    const long maskRow = (long(width) + 31) / 32 * 4;
    EXPECT_EQ(imageBytes, u32(icon, dibOffset) + 4L * (1 << bits) + height * (colourRow + maskRow));
}

// As the window gets it: the program's own decoder reads a 32 x 32 icon whose mask leaves
// some pixels transparent, and draws each opaque pixel in a colour of the 16-colour palette
// (every channel 0, 128 or 255, or the light grey 192, 192, 192).
TEST(WindowIcon, DecodesTo32x32WithItsMaskInSixteenColours) {
    const assets::Bytes icon = assets::windowIcon();
    const pictures::DecodeResult result = pictures::decodeBytes(icon);
    ASSERT_TRUE(result.picture.has_value()) << int(result.error);
    const raster::Picture& picture = *result.picture;
    EXPECT_EQ(picture.kind, raster::PictureKind::Ico);
    ASSERT_EQ(picture.width, size);
    ASSERT_EQ(picture.height, size);
    EXPECT_TRUE(picture.hasMask);
    int clear = 0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const std::uint32_t argb = picture.pixels[std::size_t(y * size + x)];
            EXPECT_EQ(argb >> 24 == 0, transparent(icon, x, y)) << x << "," << y;
            if (argb >> 24 == 0) {
                ++clear;
                continue;
            }
            const int r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
            const auto standard = [](int c) { return c == 0 || c == 128 || c == 255; };
            EXPECT_TRUE((standard(r) && standard(g) && standard(b)) ||
                        (r == 192 && g == 192 && b == 192))
                << x << "," << y << ": " << r << " " << g << " " << b;
        }
    }
    EXPECT_GT(clear, 0);
    EXPECT_LT(clear, size * size);
}

TEST(WindowIcon, HasColouredCornersAndTransparentEdgeMiddles) {
    const assets::Bytes icon = assets::windowIcon();
    ASSERT_EQ(icon.size(), 766u);
    struct Corner {
        int x, y;
        bool red, green, blue;  // which primaries the corner's colour is made of
    };
    const Corner corners[] = {
        {2, 2, false, true, false},   // green
        {29, 2, true, true, false},   // yellow
        {2, 29, false, true, true},   // cyan
        {29, 29, true, false, true},  // magenta
    };
    for (const Corner& c : corners) {
        for (const auto& [dx, dy] : {std::pair{0, 0}, {1, 0}, {3, 4}, {6, 5}}) {
            const int x = c.x < 16 ? c.x + dx : c.x - dx, y = c.y < 16 ? c.y + dy : c.y - dy;
            const Rgb rgb = colour(icon, x, y);
            EXPECT_FALSE(transparent(icon, x, y)) << x << "," << y;
            EXPECT_EQ(rgb.r > 0, c.red) << x << "," << y;
            EXPECT_EQ(rgb.g > 0, c.green) << x << "," << y;
            EXPECT_EQ(rgb.b > 0, c.blue) << x << "," << y;
        }
    }
    for (const auto& [x, y] :
         {std::pair{15, 0}, {16, 0}, {0, 15}, {0, 16}, {31, 15}, {31, 16}, {15, 31}, {16, 31}}) {
        EXPECT_TRUE(transparent(icon, x, y)) << x << "," << y;
    }
    EXPECT_FALSE(transparent(icon, 0, 0));
    EXPECT_FALSE(transparent(icon, 15, 15));
}

TEST(WindowIcon, CrossIsNavyWithLightGreyArrowsTurningLikeAPinwheel) {
    const assets::Bytes icon = assets::windowIcon();
    ASSERT_EQ(icon.size(), 766u);
    int navy = 0, grey = 0, mirrored = 0;
    for (int y = 2; y < size - 2; ++y) {
        for (int x = 11; x < size - 11; ++x) {
            // The vertical bar, and the horizontal one by swapping x and y.
            for (const auto& [px, py] : {std::pair{x, y}, {y, x}}) {
                const Rgb c = colour(icon, px, py);
                navy += c == Rgb{0, 0, 128} ? 1 : 0;
                grey += c == Rgb{192, 192, 192} ? 1 : 0;
                // A quarter turn clockwise carries each arrow onto the next.
                ASSERT_EQ(c, colour(icon, size - 1 - py, px)) << px << "," << py;
                mirrored += c == colour(icon, size - 1 - px, py) ? 0 : 1;
            }
        }
    }
    EXPECT_GT(navy, grey);
    EXPECT_GT(grey, 4 * 20);
    EXPECT_GT(mirrored, 0) << "a pinwheel is not its own mirror image";
}

}  // namespace
}  // namespace assets_test
