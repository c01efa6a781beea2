// namecard-cli decode: each kind of picture written as PNG and as BMP, named by its kind and
// size; a picture that gives none writes nothing. Run in this process (CliArgumentsTest runs the
// real program for its exit status and streams); PNG's colour types and depths are compared
// with an independent decoder by the decoders' own oracle test.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "tests/support/CliInProcess.h"

namespace {

using testsupport::CliRun;

QString fixture(const char* name) {
    return QStringLiteral(NAMECARD_PICTURE_FIXTURES "/") + QString::fromUtf8(name);
}

CliRun decode(const QString& input, const QString& output) {
    return testsupport::runCliInProcess({QStringLiteral("decode"), input, output});
}

// The written picture shows what Qt's reader shows of the input, pixel for pixel; where both
// are fully transparent the colour does not count.
void expectAsQtReads(const QString& input, const QImage& written) {
    const QImage expected = QImage(input).convertToFormat(QImage::Format_ARGB32);
    const QImage actual = written.convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(actual.size(), expected.size());
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            const QRgb a = actual.pixel(x, y);
            const QRgb e = expected.pixel(x, y);
            if (qAlpha(a) != 0 || qAlpha(e) != 0) {
                ASSERT_EQ(a, e) << x << "," << y;
            }
        }
    }
}

// A .bmp name gets a 24-bit BMP file, whatever the input was: the colours of the PNG without
// its transparency.
void expectBmpOfThePngsColours(const QString& bmp, const QImage& fromPng) {
    QFile file(bmp);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray header = file.read(30);
    ASSERT_EQ(header.size(), 30);
    EXPECT_EQ(header[28], 24) << "bits per pixel";
    const QImage fromBmp(bmp, "BMP");
    ASSERT_EQ(fromBmp.size(), fromPng.size());
    for (int y = 0; y < fromPng.height(); ++y) {
        for (int x = 0; x < fromPng.width(); ++x) {
            const QRgb p = fromPng.pixel(x, y);
            if (qAlpha(p) == 255) {
                ASSERT_EQ(fromBmp.pixel(x, y), p) << x << "," << y;
            }
        }
    }
}

struct DecodeCase {
    const char* file;  // in the pictures' fixtures
    const char* line;  // what decode prints
    bool alpha;        // whether the PNG it writes has transparency
    bool asQtReads;
};

TEST(DecodeCommand, WritesEachKindAsPngAndAsBmpAndNamesItsKindAndSize) {
    const DecodeCase cases[] = {
        {"jpeg-named.bmp", "JPEG 24x16", false, false},
        {"24bit.bmp", "BMP 9x7", false, true},
        {"two-entries.ico", "ICO 32x32", true, false},
        {"pointer.cur", "CUR 16x16", true, false},
        {"animated.gif", "GIF 20x12", false, false},
        {"8bit.pcx", "PCX8 21x9", false, false},
        {"1bit.pcx", "PCX1 21x9", false, false},
        {"24bit-im.pcx", "PCX8 21x9", false, false},
        {"png-last.ico", "ICO 256x256", true, false},
        {"../suites/pngsuite/basn6a08.png", "PNG 32x32", true, true},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString png = dir.filePath(QStringLiteral("out.png"));
    const QString bmp = dir.filePath(QStringLiteral("out.BMP"));
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.file);
        const CliRun asPng = decode(fixture(c.file), png);
        EXPECT_EQ(asPng.exitCode, 0) << asPng.errors.toStdString();
        EXPECT_EQ(asPng.out.toStdString(), std::string(c.line) + "\n");
        const QImage image(png, "PNG");
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.hasAlphaChannel(), c.alpha);
        if (c.asQtReads) {
            expectAsQtReads(fixture(c.file), image);
        }

        const CliRun asBmp = decode(fixture(c.file), bmp);
        EXPECT_EQ(asBmp.exitCode, 0) << asBmp.errors.toStdString();
        EXPECT_EQ(asBmp.out.toStdString(), std::string(c.line) + "\n");
        expectBmpOfThePngsColours(bmp, image);
    }
}

TEST(DecodeCommand, APictureThatGivesNoneWritesNothingAndSaysWhy) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const struct {
        QString input;
        const char* reason;
    } cases[] = {
        {fixture("arithmetic.jpg"), "(Unsupported)"},
        {fifo, "(NotRegularFile)"},
        {dir.filePath(QStringLiteral("missing")), "(CannotOpen)"},
    };
    const QString png = dir.filePath(QStringLiteral("out.png"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        const CliRun run = decode(c.input, png);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.out.toStdString(), "");
        EXPECT_TRUE(run.errors.startsWith(("namecard-cli decode: " + c.input).toUtf8()))
            << run.errors.toStdString();
        EXPECT_TRUE(run.errors.contains(c.reason)) << run.errors.toStdString();
        EXPECT_FALSE(QFile::exists(png));
    }
}

}  // namespace
