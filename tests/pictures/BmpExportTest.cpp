// The saved card's bytes: header fields, row order, fill bytes.
#include <gtest/gtest.h>
#include <QImage>

#include "pictures/BmpExport.h"
#include "tests/support/BmpChecks.h"
#include "tests/support/QtPrinters.h"

namespace {

// A colour for every pixel that differs from its neighbours in every channel direction.
QRgb colourAt(int x, int y) {
    // Red is x, green is 3y, blue is 7x + 13y, each masked to 8 bits, so neighbouring pixels
    // differ in every channel.
    return qRgb(x & 0xFF, (y * 3) & 0xFF, (x * 7 + y * 13) & 0xFF);
}

QImage patternImage(int width, int height, QImage::Format format = QImage::Format_RGB32) {
    QImage image(width, height, format);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image.setPixel(x, y, colourAt(x, y));
        }
    }
    return image;
}

TEST(BmpExportTest, CardOf300By140) {
    const QImage card = patternImage(300, 140);
    const QByteArray bmp = pictures::surfaceToBmp(card);
    // 126054 is the 54-byte header plus 140 rows of 900 bytes (300 * 3, already a multiple of 4).
    ASSERT_EQ(bmp.size(), 126054);
    testsupport::expectBmpFileOf(bmp, card);
}

TEST(BmpExportTest, RowsWithFillBytes) {
    struct SizeCase {
        int width;
        int height;
        int stride;
    };
    // Each stride is width * 3 rounded up to a multiple of 4: 3 gives 9 then 12, 1 gives 4, 2
    // gives 8, 4 gives 12, and 5 gives 15 then 16.
    for (const SizeCase& c : {SizeCase{3, 2, 12}, SizeCase{1, 1, 4}, SizeCase{2, 3, 8},
                              SizeCase{4, 1, 12}, SizeCase{5, 2, 16}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        const QImage picture = patternImage(c.width, c.height);
        const QByteArray bmp = pictures::surfaceToBmp(picture);
        ASSERT_EQ(bmp.size(), 54 + c.stride * c.height);
        testsupport::expectBmpFileOf(bmp, picture);
    }
}

TEST(BmpExportTest, ReadsBackAsTheSamePicture) {
    const QImage card = patternImage(301, 7);
    // Qt's own BMP reader serves as a check that does not rely on this test's helpers.
    const QImage readBack = QImage::fromData(pictures::surfaceToBmp(card), "BMP");
    ASSERT_FALSE(readBack.isNull());
    EXPECT_EQ(readBack.convertToFormat(QImage::Format_RGB32), card);
}

TEST(BmpExportTest, OtherPixelFormatsGiveTheSameBytes) {
    const QByteArray fromRgb32 = pictures::surfaceToBmp(patternImage(7, 5));
    // The pattern is opaque, so formats with alpha, premultiplication or another byte order must
    // still give identical bytes.
    for (QImage::Format format : {QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied,
                                  QImage::Format_RGB888, QImage::Format_RGBX8888}) {
        EXPECT_EQ(pictures::surfaceToBmp(patternImage(7, 5, format)), fromRgb32) << format;
    }
}

// A null image and images with zero width or zero height all give an empty array.
TEST(BmpExportTest, NoPixelsGiveNoBytes) {
    EXPECT_TRUE(pictures::surfaceToBmp(QImage()).isEmpty());
    EXPECT_TRUE(pictures::surfaceToBmp(QImage(0, 5, QImage::Format_RGB32)).isEmpty());
    EXPECT_TRUE(pictures::surfaceToBmp(QImage(5, 0, QImage::Format_RGB32)).isEmpty());
}

}  // namespace
