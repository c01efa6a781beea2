// A caller's pixel budget: every kind is held to it by the size its header declares, before
// anything is allocated; and a JPEG of several scans must hold its first scan before the
// library allocates for the whole picture.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/pictures/PictureChecks.h"
#include "tests/pictures/builders/DibBuilder.h"
#include "tests/pictures/builders/GifBuilder.h"
#include "tests/pictures/builders/JpegBuilder.h"
#include "tests/pictures/builders/PcxBuilder.h"
#include "tests/pictures/builders/PngBuilder.h"

namespace {

using pictures::DecodeError;
using namespace picturetest;

std::vector<std::uint32_t> pattern(int width, int height, std::uint32_t modulo) {
    std::vector<std::uint32_t> values;
    for (int i = 0; i < width * height; ++i) {
        values.push_back(static_cast<std::uint32_t>(i * 7 + i / width * 3) % modulo);
    }
    return values;
}

Bytes bmp(int width, int height) {
    DibRecipe recipe;
    recipe.width = width;
    recipe.height = height;
    recipe.values = pattern(width, height, 0x1000000);
    return bmpFile(recipe);
}

Bytes pcx(int bits) {
    PcxRecipe recipe;
    recipe.version = bits == 1 ? 3 : 5;  // what marks the 1-bit kind
    recipe.bitsPerPixel = bits;
    recipe.width = 40;
    recipe.height = 30;
    for (std::uint32_t value : pattern(40, 30, bits == 1 ? 2 : 256)) {
        recipe.values.push_back(static_cast<std::uint8_t>(value));
    }
    recipe.palette = pattern(256, 1, 0x1000000);
    return pcxFile(recipe);
}

Bytes greyPng(std::uint32_t width, std::uint32_t height) {
    std::vector<Bytes> rows;
    for (std::uint32_t y = 0; y < height; ++y) {
        rows.push_back(Bytes(width, static_cast<std::uint8_t>(y * 5)));
    }
    return pngFile({pngHeader(width, height, 8, pngGrey),
                    pngChunk("IDAT", zlibCompressed(unfilteredRows(rows))), pngEnd()});
}

// An icon image of `size` x `size` pixels at 4 or 8 bits, with its mask.
IconEntry iconEntry(int size, int bits, std::uint8_t colourCount) {
    DibRecipe dib;
    dib.width = size;
    dib.height = size;
    dib.bitsPerPixel = bits;
    dib.palette = pattern(1 << bits, 1, 0x1000000);
    dib.values = pattern(size, size, 1u << bits);
    IconEntry entry;
    entry.widthByte = static_cast<std::uint8_t>(size);
    entry.heightByte = static_cast<std::uint8_t>(size);
    entry.colourCount = colourCount;
    entry.image = iconImage(dib, pattern(size, size, 2));
    return entry;
}

Bytes jpeg(int width, int height, bool progressive) {
    JpegRecipe recipe;
    recipe.width = width;
    recipe.height = height;
    recipe.progressive = progressive;
    recipe.values = pattern(width, height, 0x1000000);
    return jpegFile(recipe);
}

// A 40 x 30 screen showing a 10 x 10 image at its top-left.
Bytes gifOnALargerScreen() {
    GifImage image;
    image.width = 10;
    image.height = 10;
    for (std::uint32_t value : pattern(10, 10, 16)) {
        image.indexes.push_back(static_cast<std::uint8_t>(value));
    }
    GifRecipe recipe;
    recipe.width = 40;
    recipe.height = 30;
    recipe.globalTable = pattern(16, 1, 0x1000000);
    recipe.images.push_back(image);
    return gifFile(recipe);
}

struct BudgetCase {
    const char* name;
    Bytes (*make)();
    std::uint64_t declaredPixels;  // what counts against the budget
    pictures::DrawnSize drawnSize;
};

// Test names in CTest show the case's name, not its bytes.
void PrintTo(const BudgetCase& c, std::ostream* os) {
    *os << c.name;
}

class PixelBudgetTest : public testing::TestWithParam<BudgetCase> {};

// One pixel short of the declared size is refused; the declared size itself is decoded, to
// the same pixels as with the default budget.
TEST_P(PixelBudgetTest, HeaderOverTheBudgetIsRefused) {
    const Bytes bytes = GetParam().make();
    const std::uint64_t pixels = GetParam().declaredPixels;
    const pictures::DrawnSize box = GetParam().drawnSize;

    const pictures::DecodeResult over = pictures::decodeBytes(bytes, box, pixels - 1);
    EXPECT_FALSE(over.picture);
    EXPECT_EQ(pictures::decodeErrorName(over.error), "TooManyPixels");

    const pictures::DecodeResult exact = pictures::decodeBytes(bytes, box, pixels);
    ASSERT_TRUE(exact.picture) << pictures::decodeErrorName(exact.error);
    const pictures::DecodeResult byDefault = pictures::decodeBytes(bytes, box);
    ASSERT_TRUE(byDefault.picture) << pictures::decodeErrorName(byDefault.error);
    EXPECT_EQ(exact.picture->width, byDefault.picture->width);
    EXPECT_EQ(exact.picture->height, byDefault.picture->height);
    EXPECT_EQ(exact.picture->pixels, byDefault.picture->pixels);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PixelBudgetTest,
    testing::Values(
        BudgetCase{"Bmp", [] { return bmp(40, 30); }, 1200, {}},
        BudgetCase{"Pcx8", [] { return pcx(8); }, 1200, {}},
        BudgetCase{"Pcx1", [] { return pcx(1); }, 1200, {}},
        // The logical screen counts, not the smaller image on it.
        BudgetCase{"GifScreenCounts", gifOnALargerScreen, 1200, {}},
        BudgetCase{"Png", [] { return greyPng(40, 30); }, 1200, {}},
        // The entry chosen (the last, as none is 32 pixels wide with 16 colours or more)
        // counts; the larger one before it is never decoded.
        BudgetCase{"IconEntryChosen",
                   [] {
                       return iconFile({iconEntry(64, 4, 16), iconEntry(32, 8, 0)});
                   },
                   1024,
                   {}},
        BudgetCase{"IconEntryStoredAsPng",
                   [] {
                       IconEntry png;
                       png.widthByte = 48;
                       png.heightByte = 40;
                       png.image = greyPng(48, 40);
                       return iconFile({iconEntry(16, 4, 16), png});
                   },
                   1920,
                   {}},
        BudgetCase{"Cursor", [] { return iconFile({iconEntry(32, 4, 16)}, 2); }, 1024, {}},
        BudgetCase{"Jpeg", [] { return jpeg(40, 30, false); }, 1200, {}},
        BudgetCase{"JpegProgressive", [] { return jpeg(40, 30, true); }, 1200, {}},
        // Decoded at an eighth (50 x 38) for a small box, held to its full size all the same.
        BudgetCase{"JpegDecodedSmallCountsAtFullSize",
                   [] { return jpeg(400, 300, false); },
                   120000,
                   {10, 10}},
        BudgetCase{
            "JpegProgressiveDecodedSmall", [] { return jpeg(400, 300, true); }, 120000, {10, 10}}),
    [](const auto& info) { return info.param.name; });

// A GIF of width x height whose image data stop after a clear code.
Bytes gifWithoutData(std::uint16_t width, std::uint16_t height) {
    ByteWriter gif;
    gif.text("GIF89a").u16(width).u16(height).u8(0).u8(0).u8(0);
    gif.u8(0x2C).u16(0).u16(0).u16(width).u16(height).u8(0).u8(8).bytes({2, 0x00, 0x01, 0});
    return gif.take();
}

// No budget reaches past the cap: a picture of 200 megapixels is refused at the header even
// when the caller would allow more (else it would get as far as the missing image data).
TEST(PixelBudget, BudgetAboveTheCapCountsAsTheCap) {
    const Bytes huge = gifWithoutData(20000, 10000);
    EXPECT_EQ(pictures::decodeErrorName(pictures::decodeBytes(huge).error), "TooManyPixels");
    EXPECT_EQ(pictures::decodeErrorName(pictures::decodeBytes(huge, {}, 1'000'000'000).error),
              "TooManyPixels");
    // At the cap it decodes as far as its data go.
    const Bytes large = gifWithoutData(10000, 10000);
    EXPECT_EQ(pictures::decodeErrorName(pictures::decodeBytes(large, {}, 1'000'000'000).error),
              "Truncated");
}

// A GIF of one colour: LZW strings grow one byte a code up to 4090 bytes and more, so that
// long strings land at every point where the decoder's output grows.
TEST(PixelBudget, GifOfLongStringsDecodesWhole) {
    GifImage image;
    image.width = 2900;
    image.height = 2900;
    image.minCodeSize = 2;
    image.indexes.assign(std::size_t{2900} * 2900, 3);
    // A few other colours, so that the picture is not the same everywhere.
    for (std::size_t i = 0; i < image.indexes.size(); i += 1'000'003) {
        image.indexes[i] = 1;
    }
    GifRecipe recipe;
    recipe.width = image.width;
    recipe.height = image.height;
    recipe.globalTable = {0x102030, 0x405060, 0x708090, 0xA0B0C0};
    recipe.images.push_back(image);
    const pictures::DecodeResult result = decode(gifFile(recipe));
    ASSERT_TRUE(result.picture) << pictures::decodeErrorName(result.error);
    ASSERT_EQ(result.picture->pixels.size(), image.indexes.size());
    for (std::size_t i = 0; i < image.indexes.size(); ++i) {
        ASSERT_EQ(result.picture->pixels[i], 0xFF000000u | recipe.globalTable[image.indexes[i]])
            << "pixel " << i;
    }
}

// Where the first scan's entropy-coded data end: at the first marker after the first SOS
// segment (a 0xFF in the data is always followed by 0 or a restart marker).
std::size_t firstScanEnd(const Bytes& jpegBytes, std::size_t& firstScanStart) {
    std::size_t at = 2;
    while (at + 4 <= jpegBytes.size()) {
        const std::uint8_t marker = jpegBytes[at + 1];
        const std::size_t length = std::size_t{jpegBytes[at + 2]} << 8 | jpegBytes[at + 3];
        at += 2 + length;
        if (marker == 0xDA) {
            break;
        }
    }
    firstScanStart = at;
    for (; at + 1 < jpegBytes.size(); ++at) {
        const std::uint8_t next = jpegBytes[at + 1];
        if (jpegBytes[at] == 0xFF && next != 0 && (next < 0xD0 || next > 0xD7)) {
            return at;
        }
    }
    return jpegBytes.size();
}

struct FirstScanCase {
    const char* name;
    JpegColours colours;
    int width;
    int height;
};

void PrintTo(const FirstScanCase& c, std::ostream* os) {
    *os << c.name;
}

class JpegFirstScanTest : public testing::TestWithParam<FirstScanCase> {};

// One colour: libjpeg codes each block of the first (DC) scan with a 1-bit code, the least
// any file can, so the data end at the bound the decoder checks. Cut right after that scan the
// file still gives a picture; with only a quarter of it, it is refused before the library
// allocates for the whole picture.
TEST_P(JpegFirstScanTest, PictureOnceTheFirstScanIsThere) {
    JpegRecipe recipe;
    recipe.width = GetParam().width;
    recipe.height = GetParam().height;
    recipe.colours = GetParam().colours;
    recipe.progressive = true;
    recipe.values.assign(static_cast<std::size_t>(recipe.width * recipe.height),
                         recipe.colours == JpegColours::Grey ? 0x80 : 0x336699);
    const Bytes whole = jpegFile(recipe);
    std::size_t start = 0;
    const std::size_t end = firstScanEnd(whole, start);
    ASSERT_LT(end, whole.size());
    ASSERT_GT(end, start + 16) << "the first scan should hold some data";

    const pictures::DecodeResult firstScan = decode(cutTo(whole, end));
    ASSERT_TRUE(firstScan.picture) << pictures::decodeErrorName(firstScan.error);
    EXPECT_TRUE(firstScan.truncated);
    EXPECT_EQ(firstScan.picture->width, recipe.width);

    const pictures::DecodeResult quarter = decode(cutTo(whole, start + (end - start) / 4));
    EXPECT_FALSE(quarter.picture);
    EXPECT_EQ(pictures::decodeErrorName(quarter.error), "Truncated");
}

INSTANTIATE_TEST_SUITE_P(Colours, JpegFirstScanTest,
                         testing::Values(FirstScanCase{"Grey", JpegColours::Grey, 512, 512},
                                         FirstScanCase{"ColourSubsampled", JpegColours::Rgb, 512,
                                                       384},
                                         FirstScanCase{"OddSize", JpegColours::Rgb, 333, 251}),
                         [](const auto& info) { return info.param.name; });

// A JPEG cut short gives a picture marked as such (JpegDecoderTest); other kinds cut short give
// none, and are never marked.
TEST(PixelBudget, OtherKindsCutShortGiveNoPicture) {
    for (const Bytes& whole : {greyPng(40, 30), bmp(40, 30), gifOnALargerScreen(), pcx(8)}) {
        const pictures::DecodeResult cut = decode(cutTo(whole, whole.size() / 2));
        EXPECT_FALSE(cut.picture);
        EXPECT_FALSE(cut.truncated);
        EXPECT_EQ(pictures::decodeErrorName(cut.error), "Truncated");
    }
}

}  // namespace
