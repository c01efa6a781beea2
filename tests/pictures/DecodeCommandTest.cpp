// namecard-cli decode, run as a separate process the way scripts use it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

namespace {

namespace fs = std::filesystem;

// status holds the exit code, or -1 when popen fails or the process did not exit normally; out
// holds everything written to standard output.
struct CommandRun {
    int status = -1;
    std::string out;
};

// Runs the command line through the shell and collects its standard output.
CommandRun run(const std::string& arguments) {
    CommandRun result;
    // Standard error is discarded, so only standard output is compared. Arguments go into a shell
    // line unescaped, which is why callers wrap each path in single quotes.
    const std::string command = std::string(NAMECARD_CLI) + " " + arguments + " 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        return result;
    }
    char buffer[256];
    // fgets reads at most 255 bytes at a time and keeps line endings, so out matches the printed
    // text including its final newline.
    while (std::fgets(buffer, sizeof buffer, pipe)) {
        result.out += buffer;
    }
    const int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// A name with a slash, e.g. pngsuite/basn0g01.png, resolves under suites/, while a bare name such
// as 24bit.bmp resolves under fixtures/.
std::string fixture(const std::string& name) {
    // Suite files are named with their folder; the rest are fixtures.
    const std::string folder = name.find('/') == std::string::npos ? "/fixtures/" : "/suites/";
    return std::string(NAMECARD_PICTURE_TESTS_DIR) + folder + name;
}

// The written picture shows what Qt's reader shows of the input, pixel for pixel; where both
// are fully transparent the colour does not count.
void expectAsQtReads(const std::string& input, const QImage& written) {
    // Both images are converted to ARGB32 so pixel() returns comparable values whatever format
    // each one was loaded in.
    const QImage expected =
        QImage(QString::fromStdString(input)).convertToFormat(QImage::Format_ARGB32);
    const QImage actual = written.convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(actual.size(), expected.size());
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            const QRgb a = actual.pixel(x, y);
            const QRgb e = expected.pixel(x, y);
            // A pixel is skipped only when both alphas are 0; if just one side is transparent, the
            // whole values must still match.
            if (qAlpha(a) != 0 || qAlpha(e) != 0) {
                ASSERT_EQ(a, e) << x << "," << y;
            }
        }
    }
}

// Gives each test a fresh folder made with mkdtemp under the system temp directory, and TearDown
// removes it with everything in it, ignoring any error.
class OutputFolder : public testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "namecard-decode-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, so pattern holds the real folder name afterwards.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    std::string path(const std::string& name) const { return (folder_ / name).string(); }

    fs::path folder_;
};

// file is the input given to fixture(), line is the expected standard output without its newline,
// alpha says whether the written PNG must carry an alpha channel, and asQtReads also compares
// pixels with Qt's own reading of the input.
struct DecodeCase {
    const char* file;
    const char* line;
    bool alpha;
    bool asQtReads = false;
};

// Test names in CTest show the case's file, not its bytes.
void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << c.file;
}

class DecodeCommandTest : public OutputFolder, public testing::WithParamInterface<DecodeCase> {};

TEST_P(DecodeCommandTest, WritesThePictureAsPngAndNamesItsKind) {
    const std::string png = path("out.png");
    const CommandRun result = run("decode '" + fixture(GetParam().file) + "' '" + png + "'");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, std::string(GetParam().line) + "\n");
    const QImage image(QString::fromStdString(png), "PNG");
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.hasAlphaChannel(), GetParam().alpha);
    if (GetParam().asQtReads) {
        expectAsQtReads(fixture(GetParam().file), image);
    }
}

// A .bmp name gets a 24-bit BMP file, whatever the input was: the colours of the PNG without
// its transparency.
TEST_P(DecodeCommandTest, WritesTheColoursAsBmpForABmpName) {
    const std::string png = path("out.png");
    // The upper-case extension checks that a .BMP name is recognised whatever its case.
    const std::string bmp = path("out.BMP");
    ASSERT_EQ(run("decode '" + fixture(GetParam().file) + "' '" + png + "'").status, 0);
    const CommandRun result = run("decode '" + fixture(GetParam().file) + "' '" + bmp + "'");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, std::string(GetParam().line) + "\n");
    const QImage fromPng(QString::fromStdString(png), "PNG");
    const QImage fromBmp(QString::fromStdString(bmp), "BMP");
    ASSERT_FALSE(fromBmp.isNull()) << "BMP bytes in the .bmp file";
    std::ifstream file(bmp, std::ios::binary);
    char header[30] = {};
    ASSERT_TRUE(file.read(header, sizeof header));
    EXPECT_EQ(header[28], 24) << "bits per pixel";
    ASSERT_EQ(fromBmp.size(), fromPng.size());
    for (int y = 0; y < fromPng.height(); ++y) {
        for (int x = 0; x < fromPng.width(); ++x) {
            const QRgb p = fromPng.pixel(x, y);
            // Only fully opaque PNG pixels are compared, since BMP drops transparency.
            if (qAlpha(p) == 255) {
                ASSERT_EQ(fromBmp.pixel(x, y), p) << x << "," << y;
            }
        }
    }
}

// Each case runs both tests above. In jpeg-named.bmp a .bmp name holds JPEG bytes and is still
// reported as JPEG, so the kind comes from the content.
INSTANTIATE_TEST_SUITE_P(
    Kinds, DecodeCommandTest,
    testing::Values(
        DecodeCase{"jpeg-named.bmp", "JPEG 24x16", false},
        DecodeCase{"24bit.bmp", "BMP 9x7", false}, DecodeCase{"two-entries.ico", "ICO 32x32", true},
        DecodeCase{"pointer.cur", "CUR 16x16", true},
        DecodeCase{"animated.gif", "GIF 20x12", false}, DecodeCase{"8bit.pcx", "PCX8 21x9", false},
        DecodeCase{"1bit.pcx", "PCX1 21x9", false}, DecodeCase{"24bit-im.pcx", "PCX8 21x9", false},
        DecodeCase{"png-last.ico", "ICO 256x256", true},
        // PNG of every colour type and bit depth
        DecodeCase{"pngsuite/basn0g01.png", "PNG 32x32", false, true},
        DecodeCase{"pngsuite/basn0g16.png", "PNG 32x32", false, true},
        DecodeCase{"pngsuite/basn2c08.png", "PNG 32x32", false, true},
        DecodeCase{"pngsuite/basn2c16.png", "PNG 32x32", false, true},
        DecodeCase{"pngsuite/basn3p02.png", "PNG 32x32", false, true},
        DecodeCase{"pngsuite/basn3p08.png", "PNG 32x32", false, true},
        DecodeCase{"pngsuite/basn4a08.png", "PNG 32x32", true, true},
        DecodeCase{"pngsuite/basn4a16.png", "PNG 32x32", true, true},
        DecodeCase{"pngsuite/basn6a08.png", "PNG 32x32", true, true},
        DecodeCase{"pngsuite/basn6a16.png", "PNG 32x32", true, true},
        DecodeCase{"pngsuite/basi0g04.png", "PNG 32x32", false, true},
        DecodeCase{"pngsuite/basi3p04.png", "PNG 32x32", false, true},
        DecodeCase{"pngsuite/basi6a16.png", "PNG 32x32", true, true},
        DecodeCase{"pngsuite/tbbn3p08.png", "PNG 32x32", true, true},
        DecodeCase{"pngsuite/tbwn0g16.png", "PNG 32x32", true, true},
        DecodeCase{"pngsuite/s09i3p02.png", "PNG 9x9", false, true}),
    [](const auto& info) {
        // Parameter names may hold only letters, digits and underscores, so every other character
        // becomes '_'; e.g. "pngsuite/basn0g01.png" becomes "pngsuite_basn0g01_png".
        std::string name = info.param.file;
        for (char& c : name) {
            c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        }
        return name;
    });

// A fixture that gives no picture, a FIFO and a path that does not exist must each exit with 1,
// print nothing and create no output file.
TEST_F(OutputFolder, NoneWritesNothingAndFails) {
    const std::string png = path("out.png");
    // The FIFO has no writer, so opening it for reading would wait; the run returning shows it was
    // not opened that way.
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    for (const std::string& input : {fixture("arithmetic.jpg"), path("fifo"), path("missing")}) {
        const CommandRun result = run("decode '" + input + "' '" + png + "'");
        EXPECT_EQ(result.status, 1) << input;
        EXPECT_EQ(result.out, "") << input;
        // Every input shares the same output path, so a file left by any earlier input would also
        // fail the later checks.
        EXPECT_FALSE(fs::exists(png)) << input;
    }
}

// Output names that end in neither .png nor .bmp exit with 2, apart from the 1 of undecodable
// input. "out.png.txt" shows that only the final extension counts.
TEST_F(OutputFolder, AnOutputNamedNeitherPngNorBmpIsAUsageErrorAndWritesNothing) {
    for (const char* name : {"out.gif", "out.jpg", "out", "out.png.txt"}) {
        const CommandRun result =
            run("decode '" + fixture("animated.gif") + "' '" + path(name) + "'");
        EXPECT_EQ(result.status, 2) << name;
        EXPECT_EQ(result.out, "") << name;
        EXPECT_FALSE(fs::exists(path(name))) << name;
    }
}

}  // namespace
