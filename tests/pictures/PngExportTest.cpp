// The card as PNG: the same pixels, 8-bit RGB, only the chunks a picture needs, and no larger
// than other writers make it at zlib's best level, whatever filters they use.
#include <gtest/gtest.h>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <cmath>

#include "pictures/PngExport.h"
#include "tests/support/QtPrinters.h"

namespace {

// Photographs and gradients: smooth, where the Paeth and Up filters win.
QImage gradientImage(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image.setPixel(x, y,
                           qRgb((x * 255) / width, (y * 255) / height,
                                static_cast<int>(128 + 100 * std::sin((x + y) / 20.0))));
        }
    }
    return image;
}

// Drawn from a few colours in a dithered pattern, as the built-in templates are: no filter
// helps there.
QImage ditheredImage(int width, int height) {
    const QRgb colours[] = {qRgb(250, 240, 200), qRgb(30, 60, 120), qRgb(200, 30, 40),
                            qRgb(20, 160, 60)};
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image.setPixel(x, y, colours[((x * 7) ^ (y * 13) ^ (x / 8)) % 4]);
        }
    }
    return image;
}

struct Chunk {
    QByteArray type;
    QByteArray data;
};

std::vector<Chunk> chunksOf(const QByteArray& png) {
    std::vector<Chunk> chunks;
    qsizetype at = 8;
    while (at + 12 <= png.size()) {
        const quint32 length = qFromBigEndian<quint32>(png.constData() + at);
        chunks.push_back({png.mid(at + 4, 4), png.mid(at + 8, length)});
        at += 12 + length;
    }
    return chunks;
}

// The compressed picture data alone: writers differ in the chunks they add around it.
qsizetype compressedBytes(const QByteArray& png) {
    qsizetype total = 0;
    for (const Chunk& chunk : chunksOf(png)) {
        total += chunk.type == "IDAT" ? chunk.data.size() : 0;
    }
    return total;
}

// Qt's writer (libpng's filter heuristic) at zlib's best level.
QByteArray pngByQt(const QImage& image) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setQuality(0);
    EXPECT_TRUE(writer.write(image));
    return png;
}

// ImageMagick's 24-bit PNG at zlib's best level with each of its filter settings (the ones
// digit of its quality), or nothing when it is not installed.
std::vector<QByteArray> pngsByImageMagick(const QImage& image) {
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("picture.bmp"));
    if (!dir.isValid() || !image.save(source, "BMP")) {
        return {};
    }
    std::vector<QByteArray> pngs;
    for (int quality = 90; quality <= 95; ++quality) {
        const QString out = dir.filePath(QStringLiteral("%1.png").arg(quality));
        const int status =
            QProcess::execute(QStringLiteral("convert"),
                              {source, QStringLiteral("-strip"), QStringLiteral("-define"),
                               QStringLiteral("png:color-type=2"), QStringLiteral("-define"),
                               QStringLiteral("png:bit-depth=8"), QStringLiteral("-quality"),
                               QString::number(quality), QStringLiteral("PNG24:") + out});
        QFile file(out);
        if (status != 0 || !file.open(QIODevice::ReadOnly)) {
            return {};
        }
        pngs.push_back(file.readAll());
    }
    return pngs;
}

struct PictureCase {
    const char* name;
    QImage image;
};

void PrintTo(const PictureCase& c, std::ostream* out) {
    *out << c.name;
}

class PngExportTest : public ::testing::TestWithParam<PictureCase> {};

// Both encodings: only the compression differs.
void expectPixelsAs24BitRgb(const QImage& image, pictures::PngEncoding encoding) {
    const QByteArray png = pictures::surfaceToPng(image, encoding);
    ASSERT_TRUE(png.startsWith("\x89PNG\r\n\x1a\n"));
    const std::vector<Chunk> chunks = chunksOf(png);
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].type, QByteArray("IHDR"));
    EXPECT_EQ(chunks[1].type, QByteArray("IDAT"));
    EXPECT_EQ(chunks[2].type, QByteArray("IEND"));
    const QByteArray& header = chunks[0].data;
    ASSERT_EQ(header.size(), 13);
    EXPECT_EQ(qFromBigEndian<quint32>(header.constData()), quint32(image.width()));
    EXPECT_EQ(qFromBigEndian<quint32>(header.constData() + 4), quint32(image.height()));
    EXPECT_EQ(header[8], 8);   // bits per sample
    EXPECT_EQ(header[9], 2);   // RGB
    EXPECT_EQ(header[12], 0);  // not interlaced

    // libpng, under Qt's reader, checks every chunk's CRC and the zlib stream.
    const QImage decoded = QImage::fromData(png, "PNG");
    ASSERT_FALSE(decoded.isNull());
    EXPECT_FALSE(decoded.hasAlphaChannel());
    EXPECT_TRUE(decoded.convertToFormat(QImage::Format_RGB32) ==
                image.convertToFormat(QImage::Format_RGB32));
}

TEST_P(PngExportTest, HoldsThePixelsAs24BitRgb) {
    expectPixelsAs24BitRgb(GetParam().image, pictures::PngEncoding::Small);
}

TEST_P(PngExportTest, FastEncodingHoldsTheSamePixels) {
    expectPixelsAs24BitRgb(GetParam().image, pictures::PngEncoding::Fast);
}

TEST_P(PngExportTest, IsNoLargerThanOtherWritersMakeIt) {
    const QImage& image = GetParam().image;
    const qsizetype ours = compressedBytes(pictures::surfaceToPng(image));
    EXPECT_LE(ours, compressedBytes(pngByQt(image))) << "Qt";
    const std::vector<QByteArray> others = pngsByImageMagick(image);
    if (others.empty()) {
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    }
    for (size_t i = 0; i < others.size(); ++i) {
        const QImage decoded = QImage::fromData(others[i], "PNG");
        ASSERT_TRUE(decoded.convertToFormat(QImage::Format_RGB32) ==
                    image.convertToFormat(QImage::Format_RGB32));
        EXPECT_LE(ours, compressedBytes(others[i])) << "ImageMagick, quality " << 90 + i;
    }
}

INSTANTIATE_TEST_SUITE_P(Pictures, PngExportTest,
                         ::testing::Values(PictureCase{"Gradient", gradientImage(300, 140)},
                                           PictureCase{"Dithered", ditheredImage(300, 140)},
                                           PictureCase{"OddWidth", gradientImage(7, 5)},
                                           PictureCase{"OnePixel", ditheredImage(1, 1)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PngExport, OtherPixelFormatsGiveTheSameFile) {
    // Colours that every one of these formats holds exactly.
    const QImage rgb32 = gradientImage(30, 20)
                             .convertToFormat(QImage::Format_RGB16)
                             .convertToFormat(QImage::Format_RGB32);
    const QByteArray expected = pictures::surfaceToPng(rgb32);
    ASSERT_FALSE(expected.isEmpty());
    for (QImage::Format format :
         {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB888, QImage::Format_RGB16}) {
        EXPECT_EQ(pictures::surfaceToPng(rgb32.convertToFormat(format)), expected) << format;
    }
}

TEST(PngExport, NoPixelsGiveNoFile) {
    EXPECT_TRUE(pictures::surfaceToPng(QImage()).isEmpty());
    EXPECT_TRUE(pictures::surfaceToPng(QImage(0, 5, QImage::Format_RGB32)).isEmpty());
    EXPECT_TRUE(pictures::surfaceToPng(QImage(5, 0, QImage::Format_RGB32)).isEmpty());
}

}  // namespace
