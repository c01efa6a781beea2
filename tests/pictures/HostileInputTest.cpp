#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <ostream>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/pictures/PictureChecks.h"

namespace {

namespace fs = std::filesystem;
using pictures::DecodeError;
using namespace picturetest;

std::string testData() {
    const char* root = std::getenv("NAMECARD_TEST_DATA");
    return root ? root : NAMECARD_PICTURE_TESTS_DIR;
}

Bytes readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(HostileFiles, SpecialFilesAreNeverRead) {
    TempFolder folder;
    ASSERT_FALSE(folder.path().empty());
    const fs::path fifo = folder.path() / "avatar.gif";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO that no one writes to would wait forever; it must not even be tried.
    EXPECT_EQ(pictures::decodeFile(fifo.string()).error, DecodeError::NotRegularFile);
    EXPECT_EQ(pictures::decodeFile(folder.path().string()).error, DecodeError::NotRegularFile);
    EXPECT_FALSE(pictures::loadPictureFile(fifo.string()));
}

TEST(HostileFiles, FileAboveTheLimitIsNotRead) {
    TempFolder folder;
    const fs::path huge = folder.path() / "huge.bmp";
    {
        std::ofstream out(huge, std::ios::binary);
        out << "BM";
    }
    // Sparse: no disk space is used, and the decoder must not read it anyway.
    fs::resize_file(huge, pictures::maxFileBytes + 1);
    EXPECT_EQ(pictures::decodeFile(huge.string()).error, DecodeError::FileTooLarge);
}

// Bytes this process has read from files so far (rchar: every read call counts).
std::uint64_t bytesReadSoFar() {
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value) {
        if (key == "rchar:") {
            return value;
        }
    }
    return 0;
}

// A large file of no known kind costs its first bytes; a picture file is read once.
TEST(HostileFiles, FirstBytesDecideBeforeTheRestIsRead) {
    TempFolder folder;
    // Reading /proc/self/io counts too, some 100 bytes a look: the bounds leave room for it.

    const fs::path text = folder.path() / "avatar.jpg";
    {
        std::ofstream out(text, std::ios::binary);
        out << "not a picture";
    }
    fs::resize_file(text, 150u * 1024 * 1024);  // sparse: no disk space is used
    std::uint64_t before = bytesReadSoFar();
    EXPECT_EQ(pictures::decodeFile(text.string()).error, DecodeError::UnknownKind);
    EXPECT_LT(bytesReadSoFar() - before, 512u);

    // A 24-bit BMP of 1000 x 350 black pixels: 1,050,054 bytes.
    const fs::path bmp = folder.path() / "black.bmp";
    {
        ByteWriter header;
        header.text("BM").u32(1050054).u32(0).u32(54).u32(40).u32(1000).u32(350).u16(1).u16(24);
        header.zeros(24);
        std::ofstream out(bmp, std::ios::binary);
        out.write(reinterpret_cast<const char*>(header.data().data()),
                  static_cast<std::streamsize>(header.size()));
    }
    fs::resize_file(bmp, 1050054);
    before = bytesReadSoFar();
    EXPECT_TRUE(pictures::decodeFile(bmp.string()).picture);
    const std::uint64_t read = bytesReadSoFar() - before;
    EXPECT_GE(read, 1050054u);
    EXPECT_LT(read, 1050054u + 512);
}

// Every fixture cut short at every length: no crash and, JPEG aside, no picture. A JPEG cut
// after its header still gives a picture of its full size.
struct CutCase {
    const char* file;
    // Bytes at the end that a picture does not need: the fill bytes of a BMP's last row,
    // a GIF's trailer.
    std::size_t bytesNotNeeded;
};

// Test names in CTest show the case, not its bytes.
void PrintTo(const CutCase& c, std::ostream* os) {
    *os << c.file;
}

class CutShortTest : public testing::TestWithParam<CutCase> {};

TEST_P(CutShortTest, GivesNoneAtEveryLength) {
    const Bytes whole = readFile(fs::path(testData()) / "fixtures" / GetParam().file);
    ASSERT_GT(whole.size(), 6u);
    const pictures::DecodeResult full = decode(whole);
    ASSERT_TRUE(full.picture);
    for (std::size_t size = 0; size < whole.size(); ++size) {
        const pictures::DecodeResult result = decode(cutTo(whole, size));
        const bool needed = size + GetParam().bytesNotNeeded < whole.size();
        ASSERT_EQ(result.picture.has_value(), !needed) << "cut to " << size << " bytes";
        ASSERT_NE(result.error, DecodeError::Internal);
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, CutShortTest,
                         testing::Values(CutCase{"1bit.bmp", 1}, CutCase{"4bit.bmp", 2},
                                         CutCase{"8bit.bmp", 3}, CutCase{"24bit.bmp", 1},
                                         CutCase{"32bit.bmp", 0}, CutCase{"two-entries.ico", 0},
                                         CutCase{"true-colour.ico", 0}, CutCase{"pointer.cur", 0},
                                         CutCase{"plain87a.gif", 1}, CutCase{"interlaced.gif", 1},
                                         CutCase{"8bit.pcx", 0}, CutCase{"1bit.pcx", 0},
                                         CutCase{"24bit-im.pcx", 0}, CutCase{"v5-8bit.bmp", 3},
                                         CutCase{"png-last.ico", 0}),
                         [](const auto& info) {
                             std::string name = info.param.file;
                             for (char& c : name) {
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

TEST(CutShort, JpegKeepsItsFullSizeOnceItsHeaderIsComplete) {
    for (const char* file : {"colour.jpg", "grey.jpg", "progressive.jpg", "cmyk.jpg"}) {
        const Bytes whole = readFile(fs::path(testData()) / "fixtures" / file);
        const pictures::DecodeResult full = decode(whole);
        ASSERT_TRUE(full.picture) << file;
        bool hadPicture = false;
        for (std::size_t size = 0; size < whole.size(); ++size) {
            const pictures::DecodeResult result = decode(cutTo(whole, size));
            ASSERT_NE(result.error, DecodeError::Internal) << file << " " << size;
            if (result.picture) {
                EXPECT_EQ(result.picture->width, full.picture->width) << file << " " << size;
                EXPECT_EQ(result.picture->height, full.picture->height) << file << " " << size;
                hadPicture = true;
            } else {
                // Once a cut gives a picture, every longer cut does too.
                ASSERT_FALSE(hadPicture) << file << " " << size;
            }
        }
        EXPECT_TRUE(hadPicture) << file;
    }
}

// Inputs that once made a decoder fail are kept in fuzz/regressions and must stay harmless.
TEST(Regressions, FuzzFindingsDecodeWithoutInternalErrors) {
    const fs::path folder = fs::path(NAMECARD_SOURCE_DIR) / "fuzz" / "regressions";
    if (!fs::exists(folder)) {
        GTEST_SKIP() << "no regression inputs";
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        if (!entry.is_regular_file()) {
            continue;
        }
        const pictures::DecodeResult result = decode(readFile(entry.path()));
        EXPECT_NE(result.error, DecodeError::Internal) << entry.path();
    }
}

}  // namespace
