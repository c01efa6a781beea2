// What a hostile header costs: the most memory allocated at any moment while it is decoded,
// counted by MallocCount.c (libjpeg's and libspng's allocations included). A few dozen bytes
// that declare a huge picture must cost a few kilobytes, not what the picture would take.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "pictures/decoders/LoadPicture.h"
#include "tests/pictures/builders/GifBuilder.h"
#include "tests/pictures/builders/JpegBuilder.h"
#include "tests/pictures/builders/PngBuilder.h"
#include "tests/pictures/memory/MallocCount.h"

namespace {

using namespace picturetest;

constexpr long long kilobyte = 1024;
constexpr long long megabyte = 1024 * kilobyte;
constexpr std::uint64_t avatarBudget = 25'000'000;

// The 35-byte GIF: a screen and an image of width x height, then 8 bytes of image data (a
// clear code and six 9-bit codes of index 0), and the trailer.
Bytes gifBomb(std::uint16_t width, std::uint16_t height) {
    ByteWriter out;
    out.text("GIF89a").u16(width).u16(height).u8(0).u8(0).u8(0);
    out.u8(0x2C).u16(0).u16(0).u16(width).u16(height).u8(0).u8(8);
    out.bytes({8, 0x00, 0x01, 0, 0, 0, 0, 0, 0, 0}).u8(0x3B);
    return out.take();
}

// A small JPEG made by libjpeg whose frame header then declares width x height.
Bytes jpegDeclaring(int width, int height, bool progressive, int realSize = 16) {
    JpegRecipe recipe;
    recipe.width = realSize;
    recipe.height = realSize;
    recipe.progressive = progressive;
    for (int i = 0; i < realSize * realSize; ++i) {
        recipe.values.push_back(static_cast<std::uint32_t>(i) * 0x010305u);
    }
    Bytes bytes = jpegFile(recipe);
    for (std::size_t i = 2; i + 8 < bytes.size(); ++i) {
        if (bytes[i] == 0xFF && (bytes[i + 1] == 0xC0 || bytes[i + 1] == 0xC2)) {
            bytes[i + 5] = static_cast<std::uint8_t>(height >> 8);
            bytes[i + 6] = static_cast<std::uint8_t>(height & 0xFF);
            bytes[i + 7] = static_cast<std::uint8_t>(width >> 8);
            bytes[i + 8] = static_cast<std::uint8_t>(width & 0xFF);
            break;
        }
    }
    return bytes;
}

Bytes uniformGif(std::uint16_t width, std::uint16_t height) {
    GifImage image;
    image.width = width;
    image.height = height;
    image.indexes.assign(std::size_t{width} * height, 1);
    GifRecipe recipe;
    recipe.width = width;
    recipe.height = height;
    recipe.globalTable = {0x000000, 0x336699};
    recipe.images.push_back(image);
    return gifFile(recipe);
}

Bytes progressivePhoto(int width, int height) {
    return jpegFile(noiseRecipe(width, height, true, 7));
}

struct CostCase {
    const char* name;
    Bytes (*make)();
    pictures::DrawnSize drawnSize;
    std::uint64_t budget;
    const char* error;
    long long atMost;   // bytes allocated at the peak, at most
    long long atLeast;  // ... and at least: a picture that is made costs its pixels
};

void PrintTo(const CostCase& c, std::ostream* os) {
    *os << c.name;
}

class DecodeCostTest : public testing::TestWithParam<CostCase> {};

TEST_P(DecodeCostTest, CostsWhatTheDataHold) {
    const Bytes bytes = GetParam().make();
    mallocCountResetPeak();
    const long long before = mallocCountNow();
    const pictures::DecodeResult result =
        pictures::decodeBytes(bytes, GetParam().drawnSize, GetParam().budget);
    const long long peak = mallocCountPeak() - before;
    EXPECT_EQ(pictures::decodeErrorName(result.error), GetParam().error);
    EXPECT_LE(peak, GetParam().atMost);
    EXPECT_GE(peak, GetParam().atLeast);
    RecordProperty("peak_bytes", std::to_string(peak));
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, DecodeCostTest,
    testing::Values(
        // 10000 x 10000 is within the default budget: the data run out after a few pixels,
        // long before a 400 MB canvas or a 100 MB index buffer would be of any use.
        CostCase{"GifBombWithinTheBudget",
                 [] { return gifBomb(10000, 10000); },
                 {},
                 pictures::maxPicturePixels,
                 "Truncated",
                 64 * kilobyte,
                 0},
        CostCase{"GifBombOverTheBudget",
                 [] { return gifBomb(10000, 10000); },
                 {90, 90},
                 avatarBudget,
                 "TooManyPixels",
                 64 * kilobyte,
                 0},
        // For the window: decoded at an eighth, 7500 x 7500, within the cap; but the first
        // scan of 56 million blocks a component cannot lie in a few hundred bytes.
        CostCase{"ProgressiveJpegBombScaled",
                 [] { return jpegDeclaring(60000, 60000, true); },
                 {90, 90},
                 pictures::maxPicturePixels,
                 "Truncated",
                 megabyte,
                 0},
        CostCase{"ProgressiveJpegBombOverTheBudget",
                 [] { return jpegDeclaring(60000, 60000, true); },
                 {90, 90},
                 avatarBudget,
                 "TooManyPixels",
                 megabyte,
                 0},
        // 24 megapixels, within the avatar budget: 72 MB of coefficients if it got as far.
        CostCase{"ProgressiveJpegWithinTheBudget",
                 [] { return jpegDeclaring(6000, 4000, true); },
                 {90, 90},
                 avatarBudget,
                 "Truncated",
                 megabyte,
                 0},
        CostCase{"JpegBombOverTheBudget",
                 [] { return jpegDeclaring(60000, 60000, false); },
                 {90, 90},
                 avatarBudget,
                 "TooManyPixels",
                 megabyte,
                 0},
        CostCase{"PngBombWithinTheBudget",
                 [] {
                     return pngFile({pngHeader(10000, 10000, 8, pngGrey),
                                     pngChunk("IDAT", zlibZeros(100)), pngEnd()});
                 },
                 {},
                 pictures::maxPicturePixels,
                 "Truncated",
                 megabyte,
                 0},
        // What a picture whose data are there costs, so that the bounds above are known to
        // count the decoders' allocations: a 1000 x 1000 canvas takes 4 MB.
        CostCase{"GifWithItsData",
                 [] { return uniformGif(1000, 1000); },
                 {},
                 pictures::maxPicturePixels,
                 "Ok",
                 16 * megabyte,
                 4 * megabyte},
        // libjpeg's coefficients for 1024 x 768 in three components, 2 MB at the least.
        CostCase{"ProgressiveJpegWithItsData",
                 [] { return progressivePhoto(1024, 768); },
                 {90, 90},
                 avatarBudget,
                 "Ok",
                 32 * megabyte,
                 2 * megabyte}),
    [](const auto& info) { return info.param.name; });

}  // namespace
