/*
 * Checks the GIF decoder against files that GifBuilder makes from recipes, so the test knows the
 * colour index of every pixel and compares each decoded pixel with the table entry it should show.
 * A parameterised suite covers both versions, interlacing, small code sizes, a local table,
 * extensions before the image and a noisy image that fills the code table. Single tests check an
 * animation, a small image on a larger screen and an image wider than the screen. Rejection cases
 * either damage a good file or hand-pack LZW codes, and then check which DecodeError the decoder
 * names.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "tests/pictures/PictureChecks.h"
#include "tests/pictures/builders/GifBuilder.h"

namespace {

using pictures::DecodeError;
using namespace picturetest;

// Entry i holds i in all three channels, with red XORed by 0x3C, so all entries differ and entry 0
// is not black; e.g. entry 2 is 0x3E0202.
std::vector<std::uint32_t> rampTable(std::size_t entries) {
    std::vector<std::uint32_t> table;
    for (std::size_t i = 0; i < entries; ++i) {
        table.push_back(static_cast<std::uint32_t>(i * 0x010101) ^ 0x3C0000);
    }
    return table;
}

// Each index is (x*7 + y*3 + seed) mod colours, so neighbouring pixels differ and seed shifts the
// pattern; e.g. x=1, y=0, seed 0 and 16 colours give index 7.
GifImage patternImage(std::uint16_t width, std::uint16_t height, unsigned colours, unsigned seed) {
    GifImage image;
    image.width = width;
    image.height = height;
    for (unsigned y = 0; y < height; ++y) {
        for (unsigned x = 0; x < width; ++x) {
            image.indexes.push_back(static_cast<std::uint8_t>((x * 7 + y * 3 + seed) % colours));
        }
    }
    return image;
}

// Noise that keeps the code table filling up, so that 12-bit codes and clear codes occur.
GifImage noiseImage(std::uint16_t width, std::uint16_t height) {
    GifImage image;
    image.width = width;
    image.height = height;
    // A linear congruential step whose top byte spreads indexes over all 256 values, so few
    // strings repeat and the LZW table keeps growing.
    std::uint32_t state = 12345;
    for (unsigned i = 0; i < unsigned{width} * height; ++i) {
        state = state * 1103515245 + 12345;
        image.indexes.push_back(static_cast<std::uint8_t>(state >> 24));
    }
    return image;
}

// Only the image's own area is checked, placed at the screen's top left whatever its left and top
// are, and every pixel must be fully opaque.
void expectImageAtTopLeft(const raster::Picture& picture, const GifImage& image,
                          const std::vector<std::uint32_t>& table) {
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const std::uint8_t index = image.indexes[static_cast<std::size_t>(y * image.width + x)];
            ASSERT_EQ(pixelAt(picture, x, y), 0xFF000000u | table[index]) << x << "," << y;
        }
    }
}

// The screen takes the image's size, and tableEntries sets the length of the global table.
GifRecipe oneImageGif(GifImage image, std::size_t tableEntries = 256) {
    GifRecipe recipe;
    recipe.width = image.width;
    recipe.height = image.height;
    recipe.globalTable = rampTable(tableEntries);
    recipe.images.push_back(std::move(image));
    return recipe;
}

struct GifCase {
    const char* name;
    GifRecipe recipe;
};

// Test names in CTest show the case's name, not its bytes.
void PrintTo(const GifCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<GifCase> gifCases() {
    GifRecipe gif87 = oneImageGif(patternImage(9, 7, 16, 0), 16);
    gif87.version = "GIF87a";
    GifRecipe interlaced = oneImageGif(patternImage(5, 13, 16, 1), 16);
    interlaced.images[0].interlaced = true;
    GifRecipe twoBitCodes = oneImageGif(patternImage(6, 6, 4, 2), 4);
    twoBitCodes.images[0].minCodeSize = 2;
    // The global table has only 2 entries while the indexes reach 7, so the pixels can only match
    // if the reversed local table is used.
    GifRecipe localTable = oneImageGif(patternImage(8, 3, 8, 3), 2);
    localTable.images[0].localTable = rampTable(8);
    std::reverse(localTable.images[0].localTable.begin(), localTable.images[0].localTable.end());
    GifRecipe extensions = oneImageGif(patternImage(4, 4, 16, 4), 16);
    // An application extension, a comment, an extension with label 0x01 and a graphic control
    // extension for index 5 all come before the image; the expected pixels stay fully opaque,
    // index 5 included.
    extensions.blocksBeforeImage = {loopingApplicationExtension(), commentExtension("hello"),
                                    Bytes{0x21, 0x01, 3, 'a', 'b', 'c', 0},
                                    graphicControlExtension(5)};
    return {
        {"Gif89a", oneImageGif(patternImage(10, 4, 256, 5))},
        {"Gif87a", gif87},
        {"InterlacedRowsInPlace", interlaced},
        {"TwoBitCodes", twoBitCodes},
        {"LocalTable", localTable},
        {"ExtensionsSkippedAndTransparentColourShown", extensions},
        {"FullCodeTable", oneImageGif(noiseImage(300, 140))},
    };
}

class GifPixelTest : public testing::TestWithParam<GifCase> {};

TEST_P(GifPixelTest, DecodesTheFirstImage) {
    const GifRecipe& recipe = GetParam().recipe;
    const pictures::DecodeResult result = decode(gifFile(recipe));
    ASSERT_TRUE(result.picture) << pictures::decodeErrorName(result.error);
    EXPECT_EQ(result.picture->kind, raster::PictureKind::Gif);
    // No case here yields a mask, not even the one with a graphic control extension.
    EXPECT_FALSE(result.picture->hasMask);
    ASSERT_EQ(result.picture->width, recipe.width);
    ASSERT_EQ(result.picture->height, recipe.height);
    const GifImage& image = recipe.images[0];
    // The image's own table takes precedence whenever it is non-empty.
    expectImageAtTopLeft(*result.picture, image,
                         image.localTable.empty() ? recipe.globalTable : image.localTable);
}

INSTANTIATE_TEST_SUITE_P(Variants, GifPixelTest, testing::ValuesIn(gifCases()),
                         [](const auto& info) { return info.param.name; });

// The second frame uses seed 9 and differs everywhere, so matching the first image shows that only
// frame one was drawn.
TEST(GifDecoder, AnimationGivesItsFirstFrameAtScreenSize) {
    GifRecipe recipe;
    recipe.width = 20;
    recipe.height = 12;
    recipe.globalTable = rampTable(16);
    recipe.blocksBeforeImage = {loopingApplicationExtension(), graphicControlExtension(0)};
    recipe.images = {patternImage(20, 12, 16, 0), patternImage(20, 12, 16, 9)};
    recipe.images[1].left = 0;
    const pictures::DecodeResult result = decode(gifFile(recipe));
    ASSERT_TRUE(result.picture) << pictures::decodeErrorName(result.error);
    EXPECT_EQ(result.picture->width, 20);
    EXPECT_EQ(result.picture->height, 12);
    expectImageAtTopLeft(*result.picture, recipe.images[0], recipe.globalTable);
}

// On a 10x8 screen a 4x3 image set at 5,4 is drawn at 0,0 instead. Pixel (4,0), just right of the
// image, and the far corner (9,7) must both show background index 9.
TEST(GifDecoder, SmallImageSitsTopLeftOnTheBackgroundColour) {
    GifRecipe recipe;
    recipe.width = 10;
    recipe.height = 8;
    recipe.globalTable = rampTable(16);
    recipe.backgroundIndex = 9;
    recipe.images = {patternImage(4, 3, 8, 0)};
    recipe.images[0].left = 5;  // placement is not applied
    recipe.images[0].top = 4;
    const pictures::DecodeResult result = decode(gifFile(recipe));
    ASSERT_TRUE(result.picture) << pictures::decodeErrorName(result.error);
    expectImageAtTopLeft(*result.picture, recipe.images[0], recipe.globalTable);
    EXPECT_EQ(pixelAt(*result.picture, 4, 0), 0xFF000000u | recipe.globalTable[9]);
    EXPECT_EQ(pixelAt(*result.picture, 9, 7), 0xFF000000u | recipe.globalTable[9]);
}

// A 7x5 image on a 3x2 screen keeps only 6 pixels. Pixel (2,1) comes from image index 1*7 + 2 = 9,
// so rows are taken with the image's own width.
TEST(GifDecoder, ImageWiderThanTheScreenIsCutOff) {
    GifRecipe recipe;
    recipe.width = 3;
    recipe.height = 2;
    recipe.globalTable = rampTable(16);
    recipe.images = {patternImage(7, 5, 16, 0)};
    const pictures::DecodeResult result = decode(gifFile(recipe));
    ASSERT_TRUE(result.picture) << pictures::decodeErrorName(result.error);
    ASSERT_EQ(result.picture->pixels.size(), 6u);
    EXPECT_EQ(pixelAt(*result.picture, 2, 1),
              0xFF000000u | recipe.globalTable[recipe.images[0].indexes[7 + 2]]);
}

// Image data from hand-made codes of 3 bits (minimum code size 2: clear 4, end 5).
Bytes gifWithCodes(std::initializer_list<unsigned> codes, std::uint16_t width = 2,
                   std::uint16_t height = 2) {
    Bytes codeBytes;
    // Every code is written with a fixed 3 bits, so the sequences stay short.
    pictures_gen::LzwBitPacker packer(codeBytes);
    for (unsigned code : codes) {
        packer.put(static_cast<int>(code), 3);
    }
    packer.flush();
    ByteWriter out;
    out.text("GIF89a").u16(width).u16(height).u8(0x81).u8(0).u8(0).zeros(12);
    // 0x2C starts an image descriptor at 0,0 with the screen's size, and its last byte is the
    // minimum code size 2.
    out.u8(0x2C).u16(0).u16(0).u16(width).u16(height).u8(0).u8(2);
    writeSubBlocks(out, codeBytes);
    out.u8(0x3B);
    return out.take();
}

// Overwrites the little-endian screen width and height held at bytes 6 to 9.
Bytes withScreen(Bytes gif, std::uint16_t width, std::uint16_t height) {
    gif[6] = width & 0xFF;
    gif[7] = width >> 8;
    gif[8] = height & 0xFF;
    gif[9] = height >> 8;
    return gif;
}

struct GifRejection {
    const char* name;
    Bytes bytes;
    DecodeError error;
};

// Test names in CTest show the case's name, not its bytes.
void PrintTo(const GifRejection& c, std::ostream* os) {
    *os << c.name;
}

std::vector<GifRejection> gifRejections() {
    const Bytes good = gifFile(oneImageGif(patternImage(6, 5, 16, 0), 16));
    // A 13-byte header plus 16 table entries of 3 bytes each gives 61, where the first block after
    // the global table begins.
    const std::size_t blocksStart = 13 + 16 * 3;
    // Splices the given blocks in between the global table and the rest of the good file.
    auto withBlocksBefore = [&](const Bytes& blocks) {
        ByteWriter out;
        out.bytes(cutTo(good, blocksStart)).bytes(blocks);
        out.bytes(Bytes(good.begin() + static_cast<std::ptrdiff_t>(blocksStart), good.end()));
        return out.take();
    };
    // The data stops exactly where the table ends; this must be reported as Truncated, not
    // NoImage.
    Bytes noGlobalTableEnd = cutTo(good, blocksStart);
    return {
        {"ValidCodesForReference", gifWithCodes({4, 1, 2, 6, 5}), DecodeError::Ok},
        {"CodePastTheNextFreeEntry", gifWithCodes({4, 1, 7, 5}), DecodeError::CorruptData},
        {"FirstCodeNotALiteral", gifWithCodes({4, 6, 5}), DecodeError::CorruptData},
        {"EndCodeBeforeTheLastPixel", gifWithCodes({4, 1, 2, 5}), DecodeError::Truncated},
        {"UnknownExtensionLabel", withBlocksBefore(Bytes{0x21, 0x99, 0}), DecodeError::CorruptData},
        {"TrailerBeforeTheImage", withBlocksBefore(Bytes{0x3B}), DecodeError::NoImage},
        {"ZeroBeforeTheImage", withBlocksBefore(Bytes{0x00}), DecodeError::NoImage},
        {"StrayByteBeforeTheImage", withBlocksBefore(Bytes{0x42}), DecodeError::CorruptData},
        {"ExtensionRunsPastTheEnd",
         cutTo(withBlocksBefore(commentExtension("abcdef")), blocksStart + 5),
         DecodeError::Truncated},
        {"GlobalTableEndsWithTheData", noGlobalTableEnd, DecodeError::Truncated},
        {"ThirteenBytes", cutTo(good, 13), DecodeError::Truncated},
        {"ImageDataCutShort", cutTo(good, good.size() - 3), DecodeError::Truncated},
        {"HugeScreen", withScreen(good, 65535, 65535), DecodeError::TooManyPixels},
        {"EmptyScreen", withScreen(good, 0, 5), DecodeError::BadHeader},
    };
}

class GifRejectionTest : public testing::TestWithParam<GifRejection> {};

TEST_P(GifRejectionTest, GivesTheExpectedOutcome) {
    const pictures::DecodeResult result = decode(GetParam().bytes);
    // A picture must come back only for Ok. Errors are compared by name so that a failure prints
    // readable names.
    EXPECT_EQ(result.picture.has_value(), GetParam().error == DecodeError::Ok);
    EXPECT_EQ(pictures::decodeErrorName(result.error), pictures::decodeErrorName(GetParam().error));
}

INSTANTIATE_TEST_SUITE_P(Cases, GifRejectionTest, testing::ValuesIn(gifRejections()),
                         [](const auto& info) { return info.param.name; });

TEST(GifDecoder, MinimumCodeSizeOutsideOneToEightIsCorrupt) {
    for (std::uint8_t size : {0, 9, 12}) {
        Bytes gif = gifFile(oneImageGif(patternImage(4, 4, 4, 0), 4));
        // 13 header bytes, 4 table entries of 3 bytes and the 10-byte image descriptor lead to the
        // minimum-code-size byte, which the assert shows holds 8 before each change.
        const std::size_t minCodeSizeAt = 13 + 4 * 3 + 10;
        ASSERT_EQ(gif[minCodeSizeAt], 8);
        gif[minCodeSizeAt] = size;
        EXPECT_EQ(decode(gif).error, DecodeError::CorruptData) << int{size};
    }
}

}  // namespace
