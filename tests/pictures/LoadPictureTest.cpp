/*
 * Tests the picture loader from start to finish. Each fixture is decoded by path and must have the
 * listed kind and size, and loading the same file's bytes from memory must give the same pixels.
 * Short byte heads show which decoder the first bytes choose, through the error each gives when
 * its data runs out. Unreadable file names and an arithmetic-coded JPEG give no picture.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/pictures/PictureChecks.h"

namespace {

using pictures::DecodeError;
using namespace picturetest;

std::string fixturePath(const std::string& name) {
    // When NAMECARD_TEST_DATA is set it replaces the build-time directory; either way the file is
    // looked up in that directory's fixtures folder.
    const char* root = std::getenv("NAMECARD_TEST_DATA");
    return std::string(root ? root : NAMECARD_PICTURE_TESTS_DIR) + "/fixtures/" + name;
}

Bytes readFixture(const std::string& name) {
    // If the file cannot be opened, the stream fails and the iterators read nothing, so the result
    // is empty bytes rather than an exception.
    std::ifstream in(fixturePath(name), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct FixtureCase {
    const char* file;
    raster::PictureKind kind;
    int width;
    int height;
};

// Test names in CTest show the case, not its bytes.
void PrintTo(const FixtureCase& c, std::ostream* os) {
    *os << c.file;
}

// Each case is checked twice, through decodeFile and through loadPictureBytes, so both routes into
// the decoders are covered.
class FixtureTest : public testing::TestWithParam<FixtureCase> {};

// The same outcome from the file and from its bytes in memory.
TEST_P(FixtureTest, DecodesFromFileAndFromMemory) {
    const FixtureCase& expected = GetParam();
    const pictures::DecodeResult fromFile = pictures::decodeFile(fixturePath(expected.file));
    ASSERT_TRUE(fromFile.picture) << pictures::decodeErrorName(fromFile.error);
    EXPECT_EQ(fromFile.picture->kind, expected.kind);
    EXPECT_EQ(fromFile.picture->width, expected.width);
    EXPECT_EQ(fromFile.picture->height, expected.height);
    // The temporary bytes from readFixture live until the end of this full expression, so the span
    // stays valid for the whole call.
    const std::optional<raster::Picture> fromMemory =
        pictures::loadPictureBytes(std::span<const std::uint8_t>(readFixture(expected.file)));
    ASSERT_TRUE(fromMemory);
    // Only the pixels are compared here, because kind and size were already checked on the file's
    // result.
    EXPECT_EQ(fromMemory->pixels, fromFile.picture->pixels);
}

// "jpeg-named.bmp" is expected to be Jpeg: the decoder is chosen by the bytes, not by the
// extension.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, FixtureTest,
    testing::Values(FixtureCase{"colour.jpg", raster::PictureKind::Jpeg, 24, 16},
                    FixtureCase{"jpeg-named.bmp", raster::PictureKind::Jpeg, 24, 16},
                    FixtureCase{"grey.jpg", raster::PictureKind::Jpeg, 24, 16},
                    FixtureCase{"progressive.jpg", raster::PictureKind::Jpeg, 24, 16},
                    FixtureCase{"cmyk.jpg", raster::PictureKind::Jpeg, 24, 16},
                    FixtureCase{"1bit.bmp", raster::PictureKind::Bmp, 19, 7},
                    FixtureCase{"4bit.bmp", raster::PictureKind::Bmp, 11, 7},
                    FixtureCase{"8bit.bmp", raster::PictureKind::Bmp, 9, 7},
                    FixtureCase{"24bit.bmp", raster::PictureKind::Bmp, 9, 7},
                    FixtureCase{"32bit.bmp", raster::PictureKind::Bmp, 9, 7},
                    FixtureCase{"two-entries.ico", raster::PictureKind::Ico, 32, 32},
                    FixtureCase{"true-colour.ico", raster::PictureKind::Ico, 8, 8},
                    FixtureCase{"pointer.cur", raster::PictureKind::Cur, 16, 16},
                    FixtureCase{"animated.gif", raster::PictureKind::Gif, 20, 12},
                    FixtureCase{"interlaced.gif", raster::PictureKind::Gif, 20, 12},
                    FixtureCase{"plain87a.gif", raster::PictureKind::Gif, 20, 12},
                    FixtureCase{"8bit.pcx", raster::PictureKind::Pcx8, 21, 9},
                    FixtureCase{"1bit.pcx", raster::PictureKind::Pcx1, 21, 9},
                    FixtureCase{"24bit-im.pcx", raster::PictureKind::Pcx8, 21, 9},
                    FixtureCase{"24bit-pillow.pcx", raster::PictureKind::Pcx8, 13, 5},
                    FixtureCase{"v5-1bit.bmp", raster::PictureKind::Bmp, 19, 7},
                    FixtureCase{"v5-4bit.bmp", raster::PictureKind::Bmp, 11, 7},
                    FixtureCase{"v5-8bit.bmp", raster::PictureKind::Bmp, 21, 9},
                    FixtureCase{"exif-6.jpg", raster::PictureKind::Jpeg, 8, 16},
                    FixtureCase{"png-last.ico", raster::PictureKind::Ico, 256, 256},
                    FixtureCase{"palette-trns.png", raster::PictureKind::Png, 10, 6},
                    FixtureCase{"rgba16-interlaced.png", raster::PictureKind::Png, 12, 9}),
    [](const auto& info) {
        // Test names take only letters, digits and underscores, so every other character becomes
        // '_', e.g. "jpeg-named.bmp" becomes "jpeg_named_bmp"; the cast keeps isalnum defined for
        // negative char values.
        std::string name = info.param.file;
        for (char& c : name) {
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        }
        return name;
    });

// The file is read but refused: loadPictureFile gives nothing, and decodeFile names the reason
// Unsupported.
TEST(LoadPicture, ArithmeticJpegFileGivesNone) {
    EXPECT_FALSE(pictures::loadPictureFile(fixturePath("arithmetic.jpg")));
    EXPECT_EQ(pictures::decodeFile(fixturePath("arithmetic.jpg")).error, DecodeError::Unsupported);
}

// A head of bytes and the error expected when decoding only those bytes.
struct KindCase {
    const char* name;
    Bytes head;
    DecodeError error;  // of decoding these bytes alone
};

// Test names in CTest show the case's name, not its bytes.
void PrintTo(const KindCase& c, std::ostream* os) {
    *os << c.name;
}

// The first bytes alone pick the decoder; these heads are too short to decode, so the error
// tells which decoder ran (or that none did).
class KindTest : public testing::TestWithParam<KindCase> {};

TEST_P(KindTest, FirstBytesChooseTheDecoder) {
    const pictures::DecodeResult result = decode(GetParam().head);
    EXPECT_FALSE(result.picture);
    // Comparing names rather than enum values makes a failing check print both errors readably.
    EXPECT_EQ(pictures::decodeErrorName(result.error), pictures::decodeErrorName(GetParam().error));
}

// Five JPEG bytes give TooShort but six give Truncated. An icon header with type 3 or zero images,
// GIF version 90a, PCX with the wrong version or no encoding, and a PNG signature that is short or
// has one wrong byte give UnknownKind.
INSTANTIATE_TEST_SUITE_P(
    Heads, KindTest,
    testing::Values(
        KindCase{"Empty", {}, DecodeError::EmptySource},
        KindCase{"FiveBytesOfJpeg", {0xFF, 0xD8, 0xFF, 0xE0, 0x00}, DecodeError::TooShort},
        KindCase{"Jpeg", {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10}, DecodeError::Truncated},
        KindCase{"Bmp", {'B', 'M', 0, 0, 0, 0}, DecodeError::Truncated},
        KindCase{"Ico", {0, 0, 1, 0, 1, 0}, DecodeError::Truncated},
        KindCase{"Cur", {0, 0, 2, 0, 0, 1}, DecodeError::Truncated},
        KindCase{"IconWithoutImages", {0, 0, 1, 0, 0, 0}, DecodeError::UnknownKind},
        KindCase{"IconOfTypeThree", {0, 0, 3, 0, 1, 0}, DecodeError::UnknownKind},
        KindCase{"Gif87a", {'G', 'I', 'F', '8', '7', 'a'}, DecodeError::Truncated},
        KindCase{"Gif89a", {'G', 'I', 'F', '8', '9', 'a'}, DecodeError::Truncated},
        KindCase{"Gif90a", {'G', 'I', 'F', '9', '0', 'a'}, DecodeError::UnknownKind},
        KindCase{"Pcx8", {0x0A, 5, 1, 8, 0, 0}, DecodeError::Truncated},
        KindCase{"Pcx8VersionSix", {0x0A, 6, 1, 8, 0, 0}, DecodeError::UnknownKind},
        KindCase{"Pcx1", {0x0A, 3, 1, 1, 0, 0}, DecodeError::Truncated},
        KindCase{"Pcx1VersionTwo", {0x0A, 2, 1, 1, 0, 0}, DecodeError::UnknownKind},
        KindCase{"PcxUnencoded", {0x0A, 5, 0, 8, 0, 0}, DecodeError::UnknownKind},
        KindCase{"SixBytesOfPng", {0x89, 'P', 'N', 'G', 0x0D, 0x0A}, DecodeError::UnknownKind},
        KindCase{"Png", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, DecodeError::Truncated},
        KindCase{"PngSignatureBroken",
                 {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x0A, 0x0A},
                 DecodeError::UnknownKind}),
    [](const auto& info) { return info.param.name; });

// An empty name counts as an empty source rather than a file that cannot be opened; only a name
// that points at nothing gives CannotOpen.
TEST(LoadPicture, FileNamesThatCannotBeRead) {
    EXPECT_EQ(pictures::decodeFile("").error, DecodeError::EmptySource);
    EXPECT_EQ(pictures::decodeFile(fixturePath("no-such-file.gif")).error, DecodeError::CannotOpen);
    EXPECT_FALSE(pictures::loadPictureFile(std::string()));
}

}  // namespace
