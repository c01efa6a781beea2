#include <gtest/gtest.h>

#include <ostream>

#include "tests/pictures/PictureChecks.h"
#include "tests/pictures/builders/JpegBuilder.h"

namespace {

using pictures::DecodeError;
using namespace picturetest;

// Four flat 16 x 16 quadrants, which JPEG keeps within a few levels even at 4:2:0.
JpegRecipe quadrants(JpegColours colours, std::uint32_t topLeft, std::uint32_t topRight,
                     std::uint32_t bottomLeft, std::uint32_t bottomRight) {
    JpegRecipe recipe;
    recipe.width = 32;
    recipe.height = 32;
    recipe.colours = colours;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            recipe.values.push_back(y < 16 ? (x < 16 ? topLeft : topRight)
                                           : (x < 16 ? bottomLeft : bottomRight));
        }
    }
    return recipe;
}

// The colour at the centre of each quadrant, in the order the quadrants were given.
void expectQuadrants(const raster::Picture& picture, const std::vector<std::uint32_t>& expected) {
    const int centres[][2] = {{8, 8}, {24, 8}, {8, 24}, {24, 24}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const std::uint32_t pixel = pixelAt(picture, centres[i][0], centres[i][1]);
        EXPECT_LE(channelDistance(pixel, expected[i]), 6)
            << "quadrant " << i << std::hex << ": got " << pixel << ", want " << expected[i];
    }
}

const JpegRecipe colourQuadrants =
    quadrants(JpegColours::Rgb, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF80);
const std::vector<std::uint32_t> colourExpected = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF80};

struct JpegCase {
    const char* name;
    JpegRecipe recipe;
    std::vector<std::uint32_t> expected;
};

// Test names in CTest show the case's name, not its bytes.
void PrintTo(const JpegCase& c, std::ostream* os) {
    *os << c.name;
}

std::vector<JpegCase> jpegCases() {
    JpegRecipe progressive = colourQuadrants;
    progressive.progressive = true;
    return {
        {"Baseline", colourQuadrants, colourExpected},
        {"Progressive", progressive, colourExpected},
        {"GreyGivesGreyPixels",
         quadrants(JpegColours::Grey, 0, 64, 160, 255),
         {0xFF000000, 0xFF404040, 0xFFA0A0A0, 0xFFFFFFFF}},
        // Ink amounts 0xCCMMYYKK: cyan, magenta and yellow, full black, no ink at all.
        {"AdobeCmyk",
         quadrants(JpegColours::AdobeCmyk, 0xFF000000, 0x00FFFF00, 0x000000FF, 0),
         {0xFF00FFFF, 0xFFFF0000, 0xFF000000, 0xFFFFFFFF}},
    };
}

class JpegColourTest : public testing::TestWithParam<JpegCase> {};

TEST_P(JpegColourTest, DecodesAtFullSizeWithTheRightColours) {
    const pictures::DecodeResult result = decode(jpegFile(GetParam().recipe));
    ASSERT_TRUE(result.picture) << pictures::decodeErrorName(result.error);
    EXPECT_EQ(result.picture->kind, raster::PictureKind::Jpeg);
    EXPECT_FALSE(result.picture->hasMask);
    ASSERT_EQ(result.picture->width, 32);
    ASSERT_EQ(result.picture->height, 32);
    expectQuadrants(*result.picture, GetParam().expected);
    for (std::uint32_t pixel : result.picture->pixels) {
        ASSERT_EQ(pixel >> 24, 0xFFu);
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, JpegColourTest, testing::ValuesIn(jpegCases()),
                         [](const auto& info) { return info.param.name; });

TEST(JpegDecoder, GreyPixelsHaveEqualChannels) {
    JpegRecipe recipe;
    recipe.width = 40;
    recipe.height = 24;
    recipe.colours = JpegColours::Grey;
    for (int i = 0; i < 40 * 24; ++i) {
        recipe.values.push_back(static_cast<std::uint32_t>(i * 7 % 256));
    }
    const pictures::DecodeResult result = decode(jpegFile(recipe));
    ASSERT_TRUE(result.picture);
    for (std::uint32_t pixel : result.picture->pixels) {
        ASSERT_EQ(pixel & 0xFF, pixel >> 8 & 0xFF);
        ASSERT_EQ(pixel & 0xFF, pixel >> 16 & 0xFF);
    }
}

TEST(JpegDecoder, RejectsArithmeticCoding) {
    for (bool progressive : {false, true}) {
        JpegRecipe recipe = colourQuadrants;
        recipe.arithmetic = true;
        recipe.progressive = progressive;
        const pictures::DecodeResult result = decode(jpegFile(recipe));
        EXPECT_FALSE(result.picture);
        EXPECT_EQ(result.error, DecodeError::Unsupported) << progressive;
    }
}

TEST(JpegDecoder, RejectsLosslessAndHierarchicalFrames) {
    for (std::uint8_t marker : {0xC3, 0xC5, 0xC7}) {
        const pictures::DecodeResult result =
            decode(withFrameMarker(jpegFile(colourQuadrants), marker));
        EXPECT_FALSE(result.picture);
        EXPECT_EQ(result.error, DecodeError::Unsupported) << std::hex << int{marker};
    }
}

class JpegCutShortTest : public testing::TestWithParam<bool> {};

TEST_P(JpegCutShortTest, KeepsItsFullSizeAndItsDecodedPart) {
    const JpegRecipe recipe = noiseRecipe(64, 48, GetParam());
    const Bytes whole = jpegFile(recipe);
    const pictures::DecodeResult full = decode(whole);
    ASSERT_TRUE(full.picture);
    EXPECT_FALSE(full.truncated);
    for (double fraction : {0.5, 0.8, 0.99}) {
        const Bytes cut = cutTo(whole, static_cast<std::size_t>(whole.size() * fraction));
        const pictures::DecodeResult result = decode(cut);
        ASSERT_TRUE(result.picture) << fraction << " " << pictures::decodeErrorName(result.error);
        EXPECT_TRUE(result.truncated) << fraction;
        EXPECT_EQ(result.picture->width, 64);
        EXPECT_EQ(result.picture->height, 48);
        if (!GetParam()) {
            // Sequential data decode from the top: the first rows are already final.
            EXPECT_EQ(result.picture->pixels[0], full.picture->pixels[0]);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(SequentialAndProgressive, JpegCutShortTest, testing::Bool());

// A file still being written: what is missing is the rest, which a reader may wait for.
TEST(JpegDecoder, CutInsideTheHeaderGivesNoneAndSaysItIsCutShort) {
    const Bytes whole = jpegFile(colourQuadrants);
    for (std::size_t size : {std::size_t{6}, std::size_t{40}, std::size_t{200}}) {
        const pictures::DecodeResult result = decode(cutTo(whole, size));
        EXPECT_FALSE(result.picture) << size;
        EXPECT_EQ(result.error, DecodeError::Truncated) << size;
    }
}

TEST(JpegDecoder, HugeFrameIsRefusedBeforeDecoding) {
    Bytes bytes = jpegFile(colourQuadrants);
    for (std::size_t i = 2; i + 8 < bytes.size(); ++i) {
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {
            // Height and width, 20000 each: 16 bits each after the length and the precision.
            bytes[i + 5] = 0x4E;
            bytes[i + 6] = 0x20;
            bytes[i + 7] = 0x4E;
            bytes[i + 8] = 0x20;
            break;
        }
    }
    EXPECT_EQ(decode(bytes).error, DecodeError::TooManyPixels);
}

}  // namespace

namespace {

// Photos by Pillow (suites/MANIFEST.md): 16 x 8 stored pixels, blue with a red 4 x 4 corner at
// the stored top-left, tagged with each Exif orientation.
struct OrientationCase {
    int tag;
    int width;
    int height;
    int redX;  // where a viewer shows the red corner's 4 x 4 block
    int redY;
};

// Test names in CTest show the case, not its fields.
void PrintTo(const OrientationCase& c, std::ostream* os) {
    *os << "orientation " << c.tag;
}

class ExifOrientationTest : public testing::TestWithParam<OrientationCase> {};

TEST_P(ExifOrientationTest, RedCornerEndsWhereAViewerShowsIt) {
    const OrientationCase& c = GetParam();
    const std::string file = "fixtures/exif-" + std::to_string(c.tag) + ".jpg";
    const pictures::DecodeResult result = decode(testDataBytes(file));
    ASSERT_TRUE(result.picture) << pictures::decodeErrorName(result.error);
    ASSERT_EQ(result.picture->width, c.width);
    ASSERT_EQ(result.picture->height, c.height);
    // The four corners' 4 x 4 blocks, at their centres where JPEG keeps the colour flat: red
    // in one, blue in the others.
    for (const int cornerX : {0, c.width - 4}) {
        for (const int cornerY : {0, c.height - 4}) {
            const bool red = cornerX == c.redX && cornerY == c.redY;
            EXPECT_LE(channelDistance(pixelAt(*result.picture, cornerX + 2, cornerY + 2),
                                      red ? 0xFFFF0000u : 0xFF0000FFu),
                      16)
                << "corner at " << cornerX << "," << cornerY;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Tags, ExifOrientationTest,
                         testing::Values(OrientationCase{1, 16, 8, 0, 0},    // as stored
                                         OrientationCase{2, 16, 8, 12, 0},   // mirrored
                                         OrientationCase{3, 16, 8, 12, 4},   // half turn
                                         OrientationCase{4, 16, 8, 0, 4},    // upside down
                                         OrientationCase{5, 8, 16, 0, 0},    // transposed
                                         OrientationCase{6, 8, 16, 4, 0},    // quarter clockwise
                                         OrientationCase{7, 8, 16, 4, 12},   // transversed
                                         OrientationCase{8, 8, 16, 0, 12}),  // quarter back
                         [](const auto& info) { return "Tag" + std::to_string(info.param.tag); });

// An APP1 segment of Exif data around a first directory of the given entries.
Bytes withApp1(const Bytes& jpeg, const Bytes& payload) {
    ByteWriter out;
    out.bytes({0xFF, 0xD8, 0xFF, 0xE1});
    out.u8((payload.size() + 2) >> 8).u8((payload.size() + 2) & 0xFF).bytes(payload);
    out.bytes(Bytes(jpeg.begin() + 2, jpeg.end()));
    return out.take();
}

Bytes exifPayload(bool bigEndian, std::uint16_t tag, std::uint16_t type, std::uint32_t count,
                  std::uint16_t value) {
    auto u16 = [&](ByteWriter& out, unsigned v) {
        bigEndian ? out.u8(v >> 8 & 0xFF).u8(v & 0xFF) : out.u16(v);
    };
    auto u32 = [&](ByteWriter& out, std::uint32_t v) {
        bigEndian ? (u16(out, v >> 16), u16(out, v & 0xFFFF)) : (out.u32(v), void());
    };
    ByteWriter out;
    out.text(std::string_view("Exif\0\0", 6)).text(bigEndian ? "MM" : "II");
    u16(out, 42);
    u32(out, 8);
    u16(out, 1);
    u16(out, tag);
    u16(out, type);
    u32(out, count);
    u16(out, value);
    u16(out, 0);
    u32(out, 0);
    return out.take();
}

// A picture twice as wide as high: turned or not, its width tells.
struct ExifRecordCase {
    const char* name;
    Bytes payload;
    bool turned;
};

void PrintTo(const ExifRecordCase& c, std::ostream* os) {
    *os << c.name;
}

class ExifRecordTest : public testing::TestWithParam<ExifRecordCase> {};

TEST_P(ExifRecordTest, OnlyAWellFormedTagTurnsThePicture) {
    JpegRecipe recipe = noiseRecipe(32, 16, false);
    const pictures::DecodeResult result = decode(withApp1(jpegFile(recipe), GetParam().payload));
    ASSERT_TRUE(result.picture) << pictures::decodeErrorName(result.error);
    EXPECT_EQ(result.picture->width, GetParam().turned ? 16 : 32);
}

INSTANTIATE_TEST_SUITE_P(
    Records, ExifRecordTest,
    testing::Values(ExifRecordCase{"LittleEndian", exifPayload(false, 0x0112, 3, 1, 6), true},
                    ExifRecordCase{"BigEndian", exifPayload(true, 0x0112, 3, 1, 8), true},
                    ExifRecordCase{"TagOfAnotherType", exifPayload(false, 0x0112, 4, 1, 6), false},
                    ExifRecordCase{"ValueOutOfRange", exifPayload(false, 0x0112, 3, 1, 9), false},
                    ExifRecordCase{"OtherTag", exifPayload(false, 0x0110, 3, 1, 6), false},
                    ExifRecordCase{"DirectoryBeyondTheSegment",
                                   cutTo(exifPayload(false, 0x0112, 3, 1, 6), 20), false},
                    ExifRecordCase{"NotExif", Bytes{'h', 't', 't', 'p', ':', '/', '/'}, false}),
    [](const auto& info) { return info.param.name; });

// FF DD 12 34 written into the middle of the scan data: a restart-interval marker whose length
// runs past the end, which looks like a segment cut short but is damage.
TEST(JpegDecoder, MarkerInsideScanDataGivesNone) {
    const Bytes whole = jpegFile(noiseRecipe(64, 48, false));
    ASSERT_TRUE(decode(whole).picture);
    Bytes damaged = whole;
    const std::size_t middle = whole.size() / 2;
    damaged[middle] = 0xFF;
    damaged[middle + 1] = 0xDD;
    damaged[middle + 2] = 0x12;
    damaged[middle + 3] = 0x34;
    const pictures::DecodeResult result = decode(damaged);
    EXPECT_FALSE(result.picture);
    EXPECT_EQ(result.error, DecodeError::JpegError);
}

// The smallest of libjpeg's scales M/8 that covers the box in both directions.
struct ScaleCase {
    const char* name;
    pictures::DrawnSize box;
    int width;
    int height;
};

void PrintTo(const ScaleCase& c, std::ostream* os) {
    *os << c.name;
}

class JpegScaleTest : public testing::TestWithParam<ScaleCase> {};

TEST_P(JpegScaleTest, DecodesTheSmallestScaleThatCoversTheBox) {
    const Bytes photo = jpegFile(noiseRecipe(400, 300, false));
    const pictures::DecodeResult result = pictures::decodeBytes(photo, GetParam().box);
    ASSERT_TRUE(result.picture) << pictures::decodeErrorName(result.error);
    EXPECT_EQ(result.picture->width, GetParam().width);
    EXPECT_EQ(result.picture->height, GetParam().height);
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, JpegScaleTest,
    testing::Values(ScaleCase{"NoBoxFullSize", {}, 400, 300},
                    ScaleCase{"AvatarBoxThreeEighths", {90, 90}, 150, 113},
                    ScaleCase{"TinyBoxOneEighth", {10, 10}, 50, 38},
                    ScaleCase{"BoxAsLargeAsThePictureFullSize", {400, 300}, 400, 300},
                    ScaleCase{"BoxLargerThanThePictureFullSize", {1000, 1000}, 400, 300},
                    ScaleCase{"TallBoxDecidedByTheHeight", {10, 290}, 400, 300},
                    ScaleCase{"WideBoxDecidedByTheWidth", {201, 10}, 250, 188}),
    [](const auto& info) { return info.param.name; });

TEST(JpegDecoder, TurnedPhotoIsScaledForTheBoxItIsShownIn) {
    // Stored 400 x 300, shown 300 x 400 (tag 6): the box 10 x 290 asks for a height of 290
    // upright, which is the stored width.
    const Bytes photo =
        withApp1(jpegFile(noiseRecipe(400, 300, false)), exifPayload(false, 0x0112, 3, 1, 6));
    const pictures::DecodeResult result = pictures::decodeBytes(photo, {10, 290});
    ASSERT_TRUE(result.picture) << pictures::decodeErrorName(result.error);
    EXPECT_EQ(result.picture->width, 225);
    EXPECT_EQ(result.picture->height, 300);
}

// The pixel cap applies to what is decoded: 400 megapixels are too many at full size but
// make an avatar at an eighth.
TEST(JpegDecoder, PixelCapAppliesToTheScaledPicture) {
    Bytes bytes = jpegFile(colourQuadrants);
    for (std::size_t i = 2; i + 8 < bytes.size(); ++i) {
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {
            bytes[i + 5] = 0x4E;  // 20000 x 20000
            bytes[i + 6] = 0x20;
            bytes[i + 7] = 0x4E;
            bytes[i + 8] = 0x20;
            break;
        }
    }
    EXPECT_EQ(decode(bytes).error, DecodeError::TooManyPixels);
    const pictures::DecodeResult scaled = pictures::decodeBytes(bytes, {90, 90});
    ASSERT_TRUE(scaled.picture) << pictures::decodeErrorName(scaled.error);
    EXPECT_EQ(scaled.picture->width, 2500);
    EXPECT_EQ(scaled.picture->height, 2500);
}

}  // namespace
