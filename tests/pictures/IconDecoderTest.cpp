/*
 * Checks the ICO and CUR decoder with files that iconFile builds from recipes whose every colour
 * and mask bit is known. Each depth from 1 to 32 bits is decoded and compared pixel by pixel, and
 * masked pixels must come out with alpha 0 while keeping their colour. Further cases cover 32-bit
 * entries with alpha, a mask, both or neither, sometimes cut short; which directory entry is
 * chosen among several; and damaged files with the DecodeError each must give.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "tests/pictures/PictureChecks.h"
#include "tests/pictures/builders/DibBuilder.h"

namespace {

using pictures::DecodeError;
using namespace picturetest;

// An icon image whose pixel values and mask follow a pattern; every third pixel is masked.
struct IconImageRecipe {
    // dib.values holds palette indexes at 8 bits or fewer and 0xRRGGBB above that, while mask
    // holds 1 where the pixel shows through.
    DibRecipe dib;
    std::vector<std::uint32_t> mask;
};

IconImageRecipe iconImageRecipe(int size, int bits) {
    IconImageRecipe recipe;
    recipe.dib.width = size;
    recipe.dib.height = size;
    recipe.dib.bitsPerPixel = bits;
    if (bits <= 8) {
        // There are 2^bits palette entries, each i*0x010305 kept to 24 bits; e.g. entry 3 is
        // 0x03090F.
        for (std::uint32_t i = 0; i < (1u << bits); ++i) {
            recipe.dib.palette.push_back(i * 0x010305 & 0xFFFFFF);
        }
    }
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // The value is x*5 + y*11, taken mod the palette size at 8 bits or fewer (4-bit at
            // x=3, y=1: 26 mod 16 = 10), or spread over three channels otherwise.
            const auto value = static_cast<std::uint32_t>(x * 5 + y * 11);
            recipe.dib.values.push_back(bits <= 8 ? value % (1u << bits)
                                                  : value * 0x010203 & 0xFFFFFF);
            // A pixel is masked where x+y is a multiple of 3, i.e. every third pixel along a row.
            recipe.mask.push_back((x + y) % 3 == 0 ? 1 : 0);
        }
    }
    return recipe;
}

// The width and height bytes are the DIB size cast to 8 bits, and colourCount fills the
// directory's colour-count byte, which the entry-choice cases vary.
IconEntry entryOf(const IconImageRecipe& recipe, std::uint8_t colourCount) {
    IconEntry entry;
    entry.widthByte = static_cast<std::uint8_t>(recipe.dib.width);
    entry.heightByte = static_cast<std::uint8_t>(recipe.dib.height);
    entry.colourCount = colourCount;
    entry.image = iconImage(recipe.dib, recipe.mask);
    return entry;
}

// Masked pixels must be 0x00RRGGBB, keeping their colour with alpha 0, and all others 0xFFRRGGBB.
void expectIconPixels(const IconImageRecipe& recipe, const raster::Picture& picture) {
    ASSERT_EQ(picture.width, recipe.dib.width);
    ASSERT_EQ(picture.height, recipe.dib.height);
    EXPECT_TRUE(picture.hasMask);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y * picture.width + x);
            const std::uint32_t value = recipe.dib.values[i];
            const std::uint32_t rgb =
                recipe.dib.bitsPerPixel <= 8 ? recipe.dib.palette[value] : value;
            const std::uint32_t alpha = recipe.mask[i] ? 0 : 0xFF;
            ASSERT_EQ(pixelAt(picture, x, y), (alpha << 24 | rgb)) << x << "," << y;
        }
    }
}

class IconDepthTest : public testing::TestWithParam<int> {};

TEST_P(IconDepthTest, DecodesColoursAndMask) {
    const IconImageRecipe recipe = iconImageRecipe(16, GetParam());
    const pictures::DecodeResult result = decode(iconFile({entryOf(recipe, 0)}));
    ASSERT_TRUE(result.picture) << pictures::decodeErrorName(result.error);
    EXPECT_EQ(result.picture->kind, raster::PictureKind::Ico);
    expectIconPixels(recipe, *result.picture);
}

INSTANTIATE_TEST_SUITE_P(Depths, IconDepthTest, testing::Values(1, 4, 8, 24, 32));

TEST(IconDecoder, CursorIsItsOwnKind) {
    const IconImageRecipe recipe = iconImageRecipe(32, 1);
    // The second argument 2 gives the file the cursor type, and the expected kind must then be
    // Cur.
    const pictures::DecodeResult result = decode(iconFile({entryOf(recipe, 2)}, 2));
    ASSERT_TRUE(result.picture) << pictures::decodeErrorName(result.error);
    EXPECT_EQ(result.picture->kind, raster::PictureKind::Cur);
    expectIconPixels(recipe, *result.picture);
}

// 32-bit entries: the fourth bytes are an alpha channel when any of them is not 0, and the
// mask then adds nothing; tools leave the mask out of such images. An image whose mask is
// missing and whose fourth bytes are all 0 has nothing that says what shows through.
enum class ThirtyTwoBitShows { Alpha, Mask, Nothing };

struct ThirtyTwoBitEntry {
    const char* name;
    bool alpha;                // fourth bytes that vary, some 0 and some 0xFF
    std::size_t maskRowsKept;  // of the 4 mask rows
    std::size_t colourBytesCut;
    ThirtyTwoBitShows shows;
};

// Test names in CTest show the case's name, not its bytes.
void PrintTo(const ThirtyTwoBitEntry& c, std::ostream* os) {
    *os << c.name;
}

class ThirtyTwoBitEntryTest : public testing::TestWithParam<ThirtyTwoBitEntry> {};

TEST_P(ThirtyTwoBitEntryTest, DrawsWhatTheEntryCarries) {
    const ThirtyTwoBitEntry& entry = GetParam();
    IconImageRecipe recipe = iconImageRecipe(4, 32);
    if (entry.alpha) {
        for (std::size_t i = 0; i < recipe.dib.values.size(); ++i) {
            // Pixel i gets a fourth byte of i*17, which runs from 0 at pixel 0 to 255 at pixel 15;
            // e.g. pixel 1 gets 17.
            recipe.dib.values[i] |= static_cast<std::uint32_t>(i * 17) << 24;
        }
    }
    IconEntry icon = entryOf(recipe, 0);
    const std::size_t maskRowBytes = 4;  // 4 pixels of 1 bit, padded to 4 bytes
    // First removes the dropped mask rows from the end, then colourBytesCut more bytes; e.g.
    // keeping 2 mask rows removes 8 bytes, and with no rows kept a cut of 1 reaches the colour
    // data.
    icon.image.resize(icon.image.size() - (4 - entry.maskRowsKept) * maskRowBytes -
                      entry.colourBytesCut);
    const pictures::DecodeResult result = decode(iconFile({icon}));

    if (entry.shows == ThirtyTwoBitShows::Nothing) {
        EXPECT_FALSE(result.picture);
        EXPECT_EQ(pictures::decodeErrorName(result.error),
                  pictures::decodeErrorName(DecodeError::Truncated));
        return;
    }
    ASSERT_TRUE(result.picture) << pictures::decodeErrorName(result.error);
    if (entry.shows == ThirtyTwoBitShows::Mask) {
        expectIconPixels(recipe, *result.picture);
        return;
    }
    // With alpha present the mask is ignored: each pixel must equal its recipe value with its own
    // alpha byte, even where the mask marks it.
    EXPECT_TRUE(result.picture->hasMask);
    for (std::size_t i = 0; i < recipe.dib.values.size(); ++i) {
        EXPECT_EQ(result.picture->pixels[i], recipe.dib.values[i]) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Entries, ThirtyTwoBitEntryTest,
    testing::Values(
        ThirtyTwoBitEntry{"MaskWithoutAlpha", false, 4, 0, ThirtyTwoBitShows::Mask},
        ThirtyTwoBitEntry{"AlphaAndMask", true, 4, 0, ThirtyTwoBitShows::Alpha},
        ThirtyTwoBitEntry{"AlphaWithoutMask", true, 0, 0, ThirtyTwoBitShows::Alpha},
        ThirtyTwoBitEntry{"AlphaWithMaskCutShort", true, 2, 0, ThirtyTwoBitShows::Alpha},
        ThirtyTwoBitEntry{"NeitherMaskNorAlpha", false, 0, 0, ThirtyTwoBitShows::Nothing},
        ThirtyTwoBitEntry{"NoAlphaMaskCutShort", false, 3, 0, ThirtyTwoBitShows::Nothing},
        ThirtyTwoBitEntry{"AlphaWithoutMaskColoursCutShort", true, 0, 1,
                          ThirtyTwoBitShows::Nothing}),
    [](const auto& info) { return info.param.name; });

// chosen is the index of the entry whose pixels must come out.
struct EntryChoice {
    const char* name;
    std::vector<std::pair<int, std::uint8_t>> entries;  // size and colour-count byte
    std::size_t chosen;
};

// Test names in CTest show the case's name, not its bytes.
void PrintTo(const EntryChoice& c, std::ostream* os) {
    *os << c.name;
}

class IconEntryChoiceTest : public testing::TestWithParam<EntryChoice> {};

TEST_P(IconEntryChoiceTest, PicksTheExpectedEntry) {
    std::vector<IconEntry> entries;
    std::vector<IconImageRecipe> recipes;
    // Pixels depend only on size, so the check tells entries apart by size; two entries of the
    // same size look identical.
    for (auto [size, colours] : GetParam().entries) {
        recipes.push_back(iconImageRecipe(size, 4));
        entries.push_back(entryOf(recipes.back(), colours));
    }
    const pictures::DecodeResult result = decode(iconFile(entries));
    ASSERT_TRUE(result.picture) << pictures::decodeErrorName(result.error);
    expectIconPixels(recipes[GetParam().chosen], *result.picture);
}

// The cases fit one rule: take the first entry 32 wide whose colour-count byte is 16 or more,
// otherwise the last entry. A count of 0 never matches, e.g. {32,0},{16,0},{48,0} gives the 48.
INSTANTIATE_TEST_SUITE_P(
    Directory, IconEntryChoiceTest,
    testing::Values(EntryChoice{"SixteenColourThirtyTwoAfterSixteen", {{16, 16}, {32, 16}}, 1},
                    EntryChoice{"AllColourCountsZeroGiveTheLast", {{32, 0}, {16, 0}, {48, 0}}, 2},
                    EntryChoice{"FirstMatchWins", {{32, 255}, {32, 16}, {16, 16}}, 0},
                    EntryChoice{"TooFewColoursDoNotMatch", {{32, 8}, {16, 16}}, 1},
                    EntryChoice{"OnlyWidthThirtyTwoMatches", {{48, 16}, {32, 200}, {16, 0}}, 1}),
    [](const auto& info) { return info.param.name; });

// Writes value little-endian at offset without a bounds check.
Bytes withU32(Bytes bytes, std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    return bytes;
}

struct IconRejection {
    const char* name;
    Bytes bytes;
    DecodeError error;
};

// Test names in CTest show the case's name, not its bytes.
void PrintTo(const IconRejection& c, std::ostream* os) {
    *os << c.name;
}

std::vector<IconRejection> iconRejections() {
    const IconImageRecipe recipe = iconImageRecipe(16, 8);
    const Bytes good = iconFile({entryOf(recipe, 0)});
    IconEntry png;
    png.widthByte = 16;
    // The image starts with the PNG signature followed by zeros, so it is taken as PNG and its
    // header fails.
    png.image = ByteWriter().bytes({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}).zeros(60).take();
    IconImageRecipe sixteenBit = iconImageRecipe(16, 24);
    // The depth is set to 16 after the 24-bit values were made.
    sixteenBit.dib.bitsPerPixel = 16;
    IconEntry noMask = entryOf(iconImageRecipe(16, 24), 0);
    // Removes 16 mask rows of 4 bytes each: 16 one-bit pixels make 2 bytes, padded to 4.
    noMask.image.resize(noMask.image.size() - 16 * 4);
    // A 6-byte file header plus one 16-byte directory entry: the offset where the single image's
    // info header starts.
    const std::size_t imageStart = 6 + 16;
    return {
        {"BrokenPngImage", iconFile({png}), DecodeError::BadHeader},
        {"SixteenBit", iconFile({entryOf(sixteenBit, 0)}), DecodeError::Unsupported},
        {"Compressed", withU32(good, imageStart + 16, 1), DecodeError::Unsupported},
        {"TwentyFourBitMaskMissing", iconFile({noMask}), DecodeError::Truncated},
        {"ImageBeyondTheData", withU32(good, 6 + 12, 0xFFFFFF00u), DecodeError::Truncated},
        {"ImageSizeBeyondTheData", withU32(good, 6 + 8, 0x7FFFFFFFu), DecodeError::Truncated},
        {"DirectoryCutShort", cutTo(good, 14), DecodeError::Truncated},
        {"ImageCutShort", cutTo(good, good.size() - 1), DecodeError::Truncated},
        {"ZeroWidth", withU32(good, imageStart + 4, 0), DecodeError::BadHeader},
        {"HeightOfOne", withU32(good, imageStart + 8, 1), DecodeError::BadHeader},
        {"NegativeHeight", withU32(good, imageStart + 8, static_cast<std::uint32_t>(-32)),
         DecodeError::BadHeader},
        {"HugeSize", withU32(withU32(good, imageStart + 4, 60000), imageStart + 8, 120000),
         DecodeError::TooManyPixels},
        {"ShortInfoHeader", withU32(good, imageStart, 12), DecodeError::BadHeader},
    };
}

class IconRejectionTest : public testing::TestWithParam<IconRejection> {};

TEST_P(IconRejectionTest, GivesNone) {
    const pictures::DecodeResult result = decode(GetParam().bytes);
    // Every rejection must give no picture, and the error is compared by name.
    EXPECT_FALSE(result.picture);
    EXPECT_EQ(pictures::decodeErrorName(result.error), pictures::decodeErrorName(GetParam().error));
}

INSTANTIATE_TEST_SUITE_P(Cases, IconRejectionTest, testing::ValuesIn(iconRejections()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
