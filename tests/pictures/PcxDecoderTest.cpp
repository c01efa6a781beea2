/*
 * Tests the PCX decoder by building files from recipes, decoding them, and checking every pixel
 * against what the recipe implies. It also covers hand-made run-length data, a palette placed
 * after a gap, and a table of damaged or cut files that must each give no picture and a named
 * error. eightBitPcx and oneBitPcx build the recipes for both the pixel cases and the rejections,
 * and expectedPixel reads the same recipe to predict each decoded 0xAARRGGBB value. Rejections
 * patch little-endian header fields with withU16 or shorten the file with cutTo.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "tests/pictures/PictureChecks.h"
#include "tests/pictures/builders/PcxBuilder.h"

namespace {

using pictures::DecodeError;
using namespace picturetest;

PcxRecipe eightBitPcx(int width, int height) {
    PcxRecipe recipe;
    recipe.width = width;
    recipe.height = height;
    for (std::uint32_t i = 0; i < 256; ++i) {
        // Each entry is masked to 24 bits; expectedPixel adds the opaque alpha.
        recipe.palette.push_back(i * 0x030507 & 0xFFFFFF);
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Runs and values above 0xC0, which must be written as runs of one.
            recipe.values.push_back(static_cast<std::uint8_t>(x < width / 2 ? 0xC7 : x * 9 + y));
        }
    }
    return recipe;
}

PcxRecipe oneBitPcx(int width, int height) {
    PcxRecipe recipe;
    recipe.version = 3;
    recipe.bitsPerPixel = 1;
    recipe.width = width;
    recipe.height = height;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Every value is 0 or 1; column 0 is always 1, since 0 % 3 is 0.
            recipe.values.push_back((x * y + x) % 3 == 0 ? 1 : 0);
        }
    }
    return recipe;
}

std::uint32_t expectedPixel(const PcxRecipe& recipe, int x, int y) {
    // Values are stored row by row, width to a row, with no padding whatever bytesPerLine says.
    const std::uint8_t value = recipe.values[static_cast<std::size_t>(y * recipe.width + x)];
    if (recipe.bitsPerPixel == 1) {
        // 1-bit pixels use no palette: 1 gives opaque white and 0 gives opaque black.
        return value ? 0xFFFFFFFFu : 0xFF000000u;
    }
    return 0xFF000000u | recipe.palette[value];
}

struct PcxCase {
    const char* name;
    PcxRecipe recipe;
    raster::PictureKind kind;
};

// Test names in CTest show the case's name, not its bytes.
void PrintTo(const PcxCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<PcxCase> pcxCases() {
    PcxRecipe offsetWindow = eightBitPcx(7, 5);
    // A negative xMin and a large yMin must not change the decoded 7 x 5 size.
    offsetWindow.xMin = -3;
    offsetWindow.yMin = 100;
    PcxRecipe paddedLines = eightBitPcx(5, 4);
    // Nine bytes per line for five pixels, so each line has four padding bytes to skip.
    paddedLines.bytesPerLine = 9;
    PcxRecipe oneBitPadded = oneBitPcx(13, 6);
    // Thirteen 1-bit pixels fill two bytes, so four per line leaves two bytes of padding.
    oneBitPadded.bytesPerLine = 4;
    PcxRecipe versionZero = eightBitPcx(4, 4);
    versionZero.version = 0;
    return {
        {"EightBit", eightBitPcx(16, 9), raster::PictureKind::Pcx8},
        {"EightBitOffsetWindow", offsetWindow, raster::PictureKind::Pcx8},
        {"EightBitLongLines", paddedLines, raster::PictureKind::Pcx8},
        {"EightBitVersionZero", versionZero, raster::PictureKind::Pcx8},
        {"OneBit", oneBitPcx(13, 6), raster::PictureKind::Pcx1},
        {"OneBitLongLines", oneBitPadded, raster::PictureKind::Pcx1},
        {"OneBitWide", oneBitPcx(300, 3), raster::PictureKind::Pcx1},
    };
}

class PcxPixelTest : public testing::TestWithParam<PcxCase> {};

// ASSERT_EQ in the loop stops at the first wrong pixel and prints its x,y.
TEST_P(PcxPixelTest, DecodesEveryPixel) {
    const PcxRecipe& recipe = GetParam().recipe;
    const pictures::DecodeResult result = decode(pcxFile(recipe));
    ASSERT_TRUE(result.picture) << pictures::decodeErrorName(result.error);
    EXPECT_EQ(result.picture->kind, GetParam().kind);
    ASSERT_EQ(result.picture->width, recipe.width);
    ASSERT_EQ(result.picture->height, recipe.height);
    for (int y = 0; y < recipe.height; ++y) {
        for (int x = 0; x < recipe.width; ++x) {
            ASSERT_EQ(pixelAt(*result.picture, x, y), expectedPixel(recipe, x, y)) << x << "," << y;
        }
    }
}

// Each instance is named after its case, such as
// Variants/PcxPixelTest.DecodesEveryPixel/OneBitWide.
INSTANTIATE_TEST_SUITE_P(Variants, PcxPixelTest, testing::ValuesIn(pcxCases()),
                         [](const auto& info) { return info.param.name; });

// A 4 x 2 picture of hand-made run-length data, then the palette.
Bytes handCodedPcx(Bytes data) {
    // The header comes from a recipe with no palette, and only its first 128 bytes are kept. Then
    // come the given data, the 0x0C marker and 256 entries of (i, 0, 0), so value v decodes to
    // 0xFFvv0000.
    PcxRecipe recipe = eightBitPcx(4, 2);
    recipe.writePalette = false;
    recipe.bytesPerLine = 4;
    Bytes bytes = pcxFile(recipe);
    bytes.resize(128);
    bytes.insert(bytes.end(), data.begin(), data.end());
    bytes.push_back(0x0C);
    for (int i = 0; i < 256; ++i) {
        bytes.insert(bytes.end(), {static_cast<std::uint8_t>(i), 0, 0});
    }
    return bytes;
}

TEST(PcxDecoder, RunsCrossLineEndsAndC0StandsForItself) {
    // A run of 6 covers the first line and half the second; 0xC0 is a plain value.
    const pictures::DecodeResult result = decode(handCodedPcx({0xC6, 0x11, 0xC0, 0x22}));
    ASSERT_TRUE(result.picture) << pictures::decodeErrorName(result.error);
    const std::vector<std::uint32_t> expected = {0xFF110000, 0xFF110000, 0xFF110000, 0xFF110000,
                                                 0xFF110000, 0xFF110000, 0xFFC00000, 0xFF220000};
    EXPECT_EQ(result.picture->pixels, expected);
}

TEST(PcxDecoder, PaletteAtTheVeryEndAfterAGap) {
    const PcxRecipe recipe = eightBitPcx(6, 3);
    Bytes bytes = pcxFile(recipe);
    // end() - 769 is the 0x0C marker (one byte plus 768 palette bytes), so three zeros land
    // between the image data and the palette.
    bytes.insert(bytes.end() - 769, {0x00, 0x00, 0x00});
    const pictures::DecodeResult result = decode(bytes);
    ASSERT_TRUE(result.picture) << pictures::decodeErrorName(result.error);
    EXPECT_EQ(pixelAt(*result.picture, 5, 2), expectedPixel(recipe, 5, 2));
}

Bytes withU16(Bytes bytes, std::size_t offset, std::uint16_t value) {
    // Low byte first, as in the PCX header.
    bytes[offset] = value & 0xFF;
    bytes[offset + 1] = value >> 8;
    return bytes;
}

struct PcxRejection {
    const char* name;
    Bytes bytes;
    DecodeError error;
};

// Test names in CTest show the case's name, not its bytes.
void PrintTo(const PcxRejection& c, std::ostream* os) {
    *os << c.name;
}

std::vector<PcxRejection> pcxRejections() {
    const Bytes eightBit = pcxFile(eightBitPcx(8, 8));
    const Bytes oneBit = pcxFile(oneBitPcx(8, 8));
    PcxRecipe noPalette = eightBitPcx(8, 8);
    noPalette.writePalette = false;
    PcxRecipe oneBitVersionFive = oneBitPcx(8, 8);
    oneBitVersionFive.version = 5;
    PcxRecipe fourPlanes = oneBitPcx(8, 8);
    fourPlanes.planes = 4;
    PcxRecipe fourBit = eightBitPcx(8, 8);
    fourBit.bitsPerPixel = 4;
    // Header offsets are xMin 4, yMin 6, xMax 8, yMax 10 and bytesPerLine 66. XmaxBelowYmin sets
    // xMax to 0xFFFF, below xMin 0. HugeWindow spans -32768 to 32767 both ways, 65536 x 65536.
    // LargeWindowOfTinyData declares 10000 x 10000, which is under the cap, but its data run out,
    // so it gives Truncated.
    return {
        {"XmaxBelowXmin", withU16(eightBit, 8, 0xFFFF), DecodeError::BadHeader},
        {"YmaxBelowYmin", withU16(withU16(eightBit, 6, 5), 10, 4), DecodeError::BadHeader},
        {"LinesNarrowerThanTheWidth", withU16(eightBit, 66, 7), DecodeError::BadHeader},
        {"OneBitLinesNarrowerThanTheWidth", withU16(oneBit, 66, 0), DecodeError::BadHeader},
        {"OneBitManyPlanes", pcxFile(fourPlanes), DecodeError::Unsupported},
        {"OneBitVersionFive", pcxFile(oneBitVersionFive), DecodeError::UnknownKind},
        {"FourBit", pcxFile(fourBit), DecodeError::UnknownKind},
        {"NoPalette", pcxFile(noPalette), DecodeError::CorruptData},
        {"PaletteCutShort", cutTo(eightBit, eightBit.size() - 1), DecodeError::CorruptData},
        {"OnlyTheHeader", cutTo(eightBit, 128), DecodeError::Truncated},
        {"LinesCutShort", cutTo(oneBit, oneBit.size() - 1), DecodeError::Truncated},
        {"HugeWindow",
         withU16(withU16(withU16(withU16(eightBit, 4, 0x8000), 6, 0x8000), 8, 0x7FFF), 10, 0x7FFF),
         DecodeError::TooManyPixels},
        {"LargeWindowOfTinyData", withU16(withU16(withU16(eightBit, 8, 9999), 10, 9999), 66, 10000),
         DecodeError::Truncated},
    };
}

class PcxRejectionTest : public testing::TestWithParam<PcxRejection> {};

TEST_P(PcxRejectionTest, GivesNone) {
    const pictures::DecodeResult result = decode(GetParam().bytes);
    EXPECT_FALSE(result.picture);
    // Comparing names makes a failure print readable errors rather than numbers.
    EXPECT_EQ(pictures::decodeErrorName(result.error), pictures::decodeErrorName(GetParam().error));
}

INSTANTIATE_TEST_SUITE_P(Cases, PcxRejectionTest, testing::ValuesIn(pcxRejections()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
