/*
 * Checks the BMP decoder by building recipes here, turning them into files with bmpFile, decoding
 * them, and comparing each pixel with what the recipe's values and palette give. One parameterised
 * suite covers each pixel depth at widths that need fill bytes. A second runs a list of broken or
 * unsupported files, each of which must give no picture and a named error. The single tests cover
 * top-down rows, coloursUsed, and a gap before the pixel data. PrintTo makes each case's name, not
 * its bytes, appear in test names.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "tests/pictures/PictureChecks.h"
#include "tests/pictures/builders/DibBuilder.h"

namespace {

using pictures::DecodeError;
using namespace picturetest;

// A palette of distinct colours and a picture that uses every index of it.
DibRecipe indexedBmp(int bits, int width, int height) {
    DibRecipe recipe;
    recipe.width = width;
    recipe.height = height;
    recipe.bitsPerPixel = bits;
    // One palette entry per index the depth can hold: 2 at 1 bit, 16 at 4 bits, 256 at 8 bits.
    const std::uint32_t entries = 1u << bits;
    for (std::uint32_t i = 0; i < entries; ++i) {
        // Entry i is 0x010203 times i, xor 0x804020, kept to 24 bits; for example, i = 1 gives
        // 0x814223.
        recipe.palette.push_back((0x010203 * i ^ 0x804020) & 0xFFFFFF);
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Indexes run row by row from the top as x + 3y modulo the entry count; at 1 bit and
            // 13 wide, (1,0) is 1 and (0,1) is 3 % 2 = 1.
            recipe.values.push_back(static_cast<std::uint32_t>(x + 3 * y) % entries);
        }
    }
    return recipe;
}

DibRecipe trueColourBmp(int bits, int width, int height) {
    DibRecipe recipe;
    recipe.width = width;
    recipe.height = height;
    recipe.bitsPerPixel = bits;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Red is 40x, green 30y and blue 0x5A; on wide pictures 40x passes 255 and spills
            // above bit 23, so expectedPixel compares only the low 24 bits.
            recipe.values.push_back(static_cast<std::uint32_t>(x * 40) << 16 |
                                    static_cast<std::uint32_t>(y * 30) << 8 | 0x5A);
        }
    }
    return recipe;
}

// The opaque colour each pixel of `recipe` should decode to.
std::uint32_t expectedPixel(const DibRecipe& recipe, int x, int y) {
    // magnitude is used because a recipe's width may be negative, as in the top-down test, while
    // values are always stored top row first.
    const std::uint32_t value =
        recipe.values[static_cast<std::size_t>(y * magnitude(recipe.width) + x)];
    if (recipe.bitsPerPixel <= 8) {
        // An index beyond the palette's length decodes as opaque black; the coloursUsed test
        // depends on this.
        return value < recipe.palette.size() ? 0xFF000000u | recipe.palette[value] : 0xFF000000u;
    }
    return 0xFF000000u | (value & 0xFFFFFF);
}

void expectPixelsOf(const DibRecipe& recipe, const raster::Picture& picture) {
    ASSERT_EQ(picture.width, magnitude(recipe.width));
    ASSERT_EQ(picture.height, magnitude(recipe.height));
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            // ASSERT stops at the first wrong pixel, so a broken decode reports one position
            // instead of every pixel.
            ASSERT_EQ(pixelAt(picture, x, y), expectedPixel(recipe, x, y)) << x << "," << y;
        }
    }
}

struct BmpCase {
    const char* name;
    DibRecipe recipe;
};

// Test names in CTest show the case's name, not its bytes.
void PrintTo(const BmpCase& c, std::ostream* os) {
    *os << c.name;
}

class BmpPixelTest : public testing::TestWithParam<BmpCase> {};

TEST_P(BmpPixelTest, DecodesEveryPixelFromTheBottomRowUp) {
    const DibRecipe& recipe = GetParam().recipe;
    const pictures::DecodeResult result = decode(bmpFile(recipe));
    ASSERT_TRUE(result.picture) << pictures::decodeErrorName(result.error);
    EXPECT_EQ(result.picture->kind, raster::PictureKind::Bmp);
    EXPECT_FALSE(result.picture->hasMask);
    expectPixelsOf(recipe, *result.picture);
}

// Widths chosen so that rows need fill bytes at every depth.
INSTANTIATE_TEST_SUITE_P(Depths, BmpPixelTest,
                         testing::Values(BmpCase{"OneBit", indexedBmp(1, 13, 5)},
                                         BmpCase{"FourBit", indexedBmp(4, 7, 4)},
                                         BmpCase{"EightBit", indexedBmp(8, 5, 3)},
                                         BmpCase{"TwentyFourBit", trueColourBmp(24, 5, 3)},
                                         BmpCase{"ThirtyTwoBit", trueColourBmp(32, 3, 4)},
                                         BmpCase{"CardSized", trueColourBmp(24, 300, 140)}),
                         [](const auto& info) { return info.param.name; });

// A negative height marks rows stored top-down: the picture still comes out upright.
TEST(BmpDecoder, TopDownRowsComeOutUpright) {
    // Only the sizes are negated; the values keep their order, and the decoded picture must equal
    // the upright recipe pixel for pixel.
    DibRecipe upright = trueColourBmp(24, 6, 4);
    DibRecipe flipped = upright;
    flipped.width = -6;
    flipped.height = -4;
    const pictures::DecodeResult result = decode(bmpFile(flipped));
    ASSERT_TRUE(result.picture);
    expectPixelsOf(upright, *result.picture);
}

TEST(BmpDecoder, TrueColourIgnoresColoursUsed) {
    DibRecipe recipe = trueColourBmp(24, 4, 2);
    recipe.coloursUsed = 256;  // no palette follows all the same
    const pictures::DecodeResult result = decode(bmpFile(recipe));
    ASSERT_TRUE(result.picture) << pictures::decodeErrorName(result.error);
    expectPixelsOf(recipe, *result.picture);
}

TEST(BmpDecoder, ColoursUsedSetsThePaletteLengthAndLaterIndexesAreBlack) {
    // Four pixels wide, so the top row holds indexes 0 to 3; with a palette of only 2 entries,
    // (2,0) must come out black.
    DibRecipe recipe = indexedBmp(8, 4, 2);
    recipe.coloursUsed = 2;
    recipe.palette.resize(2);
    const pictures::DecodeResult result = decode(bmpFile(recipe));
    ASSERT_TRUE(result.picture) << pictures::decodeErrorName(result.error);
    expectPixelsOf(recipe, *result.picture);
    EXPECT_EQ(pixelAt(*result.picture, 2, 0), 0xFF000000u);
}

TEST(BmpDecoder, SkipsTheGapBeforeTheDataOffset) {
    const DibRecipe recipe = indexedBmp(4, 3, 3);
    // The data offset is the 54-byte header, plus 16 four-byte entries of the 4-bit palette, plus
    // 10 unused bytes the decoder must skip.
    const pictures::DecodeResult result = decode(bmpFile(recipe, 54 + 16 * 4 + 10));
    ASSERT_TRUE(result.picture);
    expectPixelsOf(recipe, *result.picture);
}

struct BmpRejection {
    const char* name;
    Bytes bytes;
    DecodeError error;
};

// Test names in CTest show the case's name, not its bytes.
void PrintTo(const BmpRejection& c, std::ostream* os) {
    *os << c.name;
}

// Overwrites four bytes at offset with value, least significant byte first; offset 10 is the data
// offset, 18 the width, 22 the height.
Bytes withField(Bytes bytes, std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    return bytes;
}

std::vector<BmpRejection> bmpRejections() {
    // The first three recipes use a depth or a compression (1 or 3) that the decoder refuses as
    // Unsupported.
    DibRecipe sixteenBit = trueColourBmp(24, 4, 4);
    sixteenBit.bitsPerPixel = 16;
    DibRecipe runLength = indexedBmp(8, 4, 4);
    runLength.compression = 1;
    DibRecipe bitFields = trueColourBmp(32, 4, 4);
    bitFields.compression = 3;
    DibRecipe longPalette = indexedBmp(8, 4, 4);
    // coloursUsed of 100000 declares a palette longer than the whole file, which must read as
    // Truncated.
    longPalette.coloursUsed = 100000;
    const Bytes goodEightBit = bmpFile(indexedBmp(8, 4, 4));
    const Bytes goodTrueColour = bmpFile(trueColourBmp(24, 4, 4));
    return {
        {"SixteenBit", bmpFile(sixteenBit), DecodeError::Unsupported},
        {"RunLength", bmpFile(runLength), DecodeError::Unsupported},
        {"BitFields", bmpFile(bitFields), DecodeError::Unsupported},
        {"PaletteBeyondTheData", bmpFile(longPalette), DecodeError::Truncated},
        {"DataOffsetInsideThePalette", withField(goodEightBit, 10, 54 + 255 * 4),
         DecodeError::BadHeader},
        {"ShorterThanTheHeader", cutTo(goodTrueColour, 53), DecodeError::Truncated},
        {"LastRowIncomplete", cutTo(goodTrueColour, goodTrueColour.size() - 1),
         DecodeError::Truncated},
        {"ZeroWidth", withField(goodTrueColour, 18, 0), DecodeError::BadHeader},
        {"HugeSize", withField(withField(goodTrueColour, 18, 60000), 22, 60000),
         DecodeError::TooManyPixels},
        {"MostNegativeSize", withField(withField(goodTrueColour, 18, 0x80000000u), 22, 0x80000000u),
         DecodeError::TooManyPixels},
    };
}

class BmpRejectionTest : public testing::TestWithParam<BmpRejection> {};

TEST_P(BmpRejectionTest, GivesNone) {
    const pictures::DecodeResult result = decode(GetParam().bytes);
    EXPECT_FALSE(result.picture);
    // Errors are compared through decodeErrorName, so a failure prints readable names on both
    // sides.
    EXPECT_EQ(pictures::decodeErrorName(result.error), pictures::decodeErrorName(GetParam().error));
}

INSTANTIATE_TEST_SUITE_P(Cases, BmpRejectionTest, testing::ValuesIn(bmpRejections()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
