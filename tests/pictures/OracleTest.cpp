// Our decoders against independent ones on files other programs wrote: Qt's readers,
// ImageMagick's, and a suite's own reference pictures (suites/MANIFEST.md).
#include <gtest/gtest.h>

#include <QImage>
#include <QImageReader>
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/pictures/PictureChecks.h"

namespace {

namespace fs = std::filesystem;
using namespace picturetest;

QImage qtReads(const std::string& path, int imageNumber = 0) {
    QImageReader reader(QString::fromStdString(path));
    reader.setAutoTransform(true);
    if (imageNumber > 0) {
        reader.jumpToImage(imageNumber);
    }
    return reader.read().convertToFormat(QImage::Format_ARGB32);
}

// What ImageMagick reads, as 0xAARRGGBB rows: the stored values, never converted by a gamma
// the file names (ImageMagick takes a PNG of gamma 1.0 for linear light and would convert it).
QImage imageMagickReads(const std::string& path, int width, int height) {
    const std::string command =
        "convert '" + path + "[0]' -set colorspace sRGB -depth 8 RGBA:- 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        return {};
    }
    QImage image(width, height, QImage::Format_ARGB32);
    std::vector<unsigned char> rgba(static_cast<std::size_t>(width) * height * 4);
    const std::size_t got = std::fread(rgba.data(), 1, rgba.size(), pipe);
    ::pclose(pipe);
    if (got != rgba.size()) {
        return {};
    }
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = rgba.data() + (static_cast<std::size_t>(y) * width + x) * 4;
            row[x] = qRgba(p[0], p[1], p[2], p[3]);
        }
    }
    return image;
}

// Equal pixel for pixel; where both are fully transparent the colour does not show and may
// differ (Qt makes transparent palette entries black).
void expectSamePixels(const raster::Picture& ours, const QImage& theirs) {
    ASSERT_FALSE(theirs.isNull());
    ASSERT_EQ(ours.width, theirs.width());
    ASSERT_EQ(ours.height, theirs.height());
    int differing = 0;
    for (int y = 0; y < ours.height; ++y) {
        for (int x = 0; x < ours.width; ++x) {
            const std::uint32_t mine = pixelAt(ours, x, y);
            const QRgb other = theirs.pixel(x, y);
            const bool bothInvisible = (mine >> 24) == 0 && qAlpha(other) == 0;
            if (mine != other && !bothInvisible && ++differing <= 3) {
                ADD_FAILURE() << "at " << x << "," << y << std::hex << ": ours " << mine
                              << ", theirs " << other;
            }
        }
    }
    EXPECT_EQ(differing, 0);
}

std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(testDataPath(folder))) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Qt's reader leaves 16-bit truecolour pixels opaque where a tRNS chunk makes them
// transparent; ImageMagick, Pillow and the PNG standard make them transparent, as we do.
bool qtMissesTransparency(const std::string& file) {
    return file == "tbbn2c16.png" || file == "tbgn2c16.png";
}

class PngSuiteTest : public testing::TestWithParam<std::string> {};

// Every colour type and bit depth, interlaced or not: the pixels Qt's reader gives. The
// corrupt files of the suite (named x...) give none.
TEST_P(PngSuiteTest, DecodesAsQtReadsIt) {
    const std::string path = testDataPath("suites/pngsuite/" + GetParam());
    const pictures::DecodeResult ours = pictures::decodeFile(path);
    if (GetParam()[0] == 'x') {
        EXPECT_FALSE(ours.picture);
        return;
    }
    ASSERT_TRUE(ours.picture) << pictures::decodeErrorName(ours.error);
    EXPECT_EQ(ours.picture->kind, raster::PictureKind::Png);
    if (qtMissesTransparency(GetParam())) {
        // ImageMagick rounds 16 bits to 8 a little differently from Qt.
        const QImage theirs = imageMagickReads(path, ours.picture->width, ours.picture->height);
        ASSERT_FALSE(theirs.isNull());
        for (int y = 0; y < theirs.height(); ++y) {
            for (int x = 0; x < theirs.width(); ++x) {
                ASSERT_LE(channelDistance(pixelAt(*ours.picture, x, y), theirs.pixel(x, y)), 1)
                    << x << "," << y;
            }
        }
        return;
    }
    QImageReader reader(QString::fromStdString(path));
    const QImage theirs = reader.read();
    ASSERT_FALSE(theirs.isNull());
    EXPECT_EQ(ours.picture->hasMask, theirs.hasAlphaChannel());
    expectSamePixels(*ours.picture, theirs.convertToFormat(QImage::Format_ARGB32));
}

INSTANTIATE_TEST_SUITE_P(Files, PngSuiteTest, testing::ValuesIn(filesIn("suites/pngsuite")),
                         [](const auto& info) {
                             return info.param.substr(0, info.param.find('.'));
                         });

// Icons whose chosen entry is a PNG: as Qt reads that entry.
TEST(Oracle, IconsStoredAsPngDecodeAsQtReadsThem) {
    struct IconCase {
        std::string file;
        int entry;  // the one our rule chooses: the last, as none is 32 pixels wide
    };
    for (const IconCase& c :
         {IconCase{"fixtures/png-last.ico", 1}, IconCase{"suites/icons/png-32bpp-alpha.ico", 0},
          IconCase{"suites/icons/png_l8.ico", 0}, IconCase{"suites/icons/png_rgb8.ico", 0}}) {
        SCOPED_TRACE(c.file);
        const pictures::DecodeResult ours = pictures::decodeFile(testDataPath(c.file));
        ASSERT_TRUE(ours.picture) << pictures::decodeErrorName(ours.error);
        EXPECT_EQ(ours.picture->kind, raster::PictureKind::Ico);
        EXPECT_TRUE(ours.picture->hasMask);
        expectSamePixels(*ours.picture, qtReads(testDataPath(c.file), c.entry));
    }
}

// Colour tables after 108- and 124-byte headers (and OS/2's 64-byte one).
TEST(Oracle, BmpColourTablesAfterLongHeadersMatchTheSuitesReference) {
    const QImage reference = qtReads(testDataPath("suites/bmpsuite/pal8.png"));
    for (const char* file : {"pal8v4.bmp", "pal8v5.bmp", "pal8os2v2.bmp"}) {
        SCOPED_TRACE(file);
        const pictures::DecodeResult ours =
            pictures::decodeFile(testDataPath(std::string("suites/bmpsuite/") + file));
        ASSERT_TRUE(ours.picture) << pictures::decodeErrorName(ours.error);
        expectSamePixels(*ours.picture, reference);
    }
}

// ImageMagick's palette BMPs (V4 and V5 headers) and 24-bit PCX files by ImageMagick and
// Pillow, as ImageMagick reads them.
TEST(Oracle, LongHeaderBmpsAndTrueColourPcxMatchImageMagick) {
    for (const char* file : {"v5-1bit.bmp", "v5-4bit.bmp", "v5-8bit.bmp", "24bit-im.pcx",
                             "24bit-pillow.pcx", "pal8v5.bmp"}) {
        SCOPED_TRACE(file);
        const std::string name = std::string(file) == "pal8v5.bmp"
                                     ? std::string("suites/bmpsuite/") + file
                                     : std::string("fixtures/") + file;
        const pictures::DecodeResult ours = pictures::decodeFile(testDataPath(name));
        ASSERT_TRUE(ours.picture) << pictures::decodeErrorName(ours.error);
        expectSamePixels(*ours.picture, imageMagickReads(testDataPath(name), ours.picture->width,
                                                         ours.picture->height));
    }
}

// The same libjpeg behind Qt's reader: with its automatic Exif turn, the same pixels.
TEST(Oracle, ExifOrientationsTurnAsQtTurnsThem) {
    for (int tag = 1; tag <= 8; ++tag) {
        SCOPED_TRACE(tag);
        const std::string path = testDataPath("fixtures/exif-" + std::to_string(tag) + ".jpg");
        const pictures::DecodeResult ours = pictures::decodeFile(path);
        ASSERT_TRUE(ours.picture) << pictures::decodeErrorName(ours.error);
        const QImage theirs = qtReads(path);
        ASSERT_EQ(ours.picture->width, theirs.width());
        ASSERT_EQ(ours.picture->height, theirs.height());
        for (int y = 0; y < theirs.height(); ++y) {
            for (int x = 0; x < theirs.width(); ++x) {
                ASSERT_LE(channelDistance(pixelAt(*ours.picture, x, y), theirs.pixel(x, y)), 2)
                    << x << "," << y;
            }
        }
    }
}

}  // namespace
