// The memo that spares a redraw the decoding of an unchanged avatar file: whatever it gives
// back must be what decoding the file as it stands now gives.
#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <thread>
#include <vector>

#include "pictures/decoders/DecodeMemo.h"
#include "tests/pictures/PictureChecks.h"
#include "tests/pictures/builders/JpegBuilder.h"

namespace {

using namespace picturetest;

// Builds a width x height JPEG whose red grows with x, green with y and blue is x XOR y; e.g. at
// x=200 of 400 red is 200*255/400 = 127.
Bytes photo(int width, int height) {
    JpegRecipe recipe;
    recipe.width = width;
    recipe.height = height;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            recipe.values.push_back(static_cast<std::uint32_t>(x * 255 / width) << 16 |
                                    static_cast<std::uint32_t>(y * 255 / height) << 8 |
                                    static_cast<std::uint32_t>((x ^ y) & 0xFF));
        }
    }
    return jpegFile(recipe);
}

// The same BMP with the first byte of its pixel data changed (blue of the bottom-left pixel):
// same length, same kind, one pixel differs.
Bytes onePixelChanged(Bytes bmp) {
    // Reads the little-endian 32-bit value at bytes 10 to 13 as the offset of the pixel data; at()
    // throws if the file is shorter.
    const std::size_t pixelData =
        bmp.at(10) | bmp.at(11) << 8 | bmp.at(12) << 16 | bmp.at(13) << 24;
    // XOR with 0xFF changes the byte whatever its value, so exactly one byte differs while the
    // length stays the same.
    bmp.at(pixelData) ^= 0xFF;
    return bmp;
}

void writeFile(const std::filesystem::path& path, const Bytes& bytes) {
    // trunc keeps a shorter after-file, such as CutShort, from holding the tail of the longer
    // before-file.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Error and picture presence must agree. The picture's kind, size, mask flag and pixels are
// compared only when the fresh decode gave a picture.
void expectSameOutcome(const pictures::DecodeResult& actual,
                       const pictures::DecodeResult& expected) {
    EXPECT_EQ(actual.error, expected.error);
    ASSERT_EQ(actual.picture.has_value(), expected.picture.has_value());
    if (expected.picture) {
        EXPECT_EQ(actual.picture->kind, expected.picture->kind);
        EXPECT_EQ(actual.picture->width, expected.picture->width);
        EXPECT_EQ(actual.picture->height, expected.picture->height);
        EXPECT_EQ(actual.picture->hasMask, expected.picture->hasMask);
        EXPECT_TRUE(actual.picture->pixels == expected.picture->pixels);
    }
}

// A file as it was at one redraw and as it is at the next.
struct ChangeCase {
    const char* name;
    Bytes before;
    Bytes after;
};

void PrintTo(const ChangeCase& c, std::ostream* os) {
    *os << c.name;
}

class DecodeMemoChangeTest : public testing::TestWithParam<ChangeCase> {};

// The first memo call fills the memo from the before-bytes. After the same path is rewritten, the
// second memo call must match a fresh decode of the new bytes, so an earlier entry is never
// returned for changed content.
TEST_P(DecodeMemoChangeTest, GivesWhatTheFileHoldsNow) {
    TempFolder folder;
    const std::filesystem::path path = folder.path() / "avatar";
    const pictures::DrawnSize box{90, 90};
    pictures::DecodeMemo memo;

    writeFile(path, GetParam().before);
    expectSameOutcome(pictures::decodeFile(path.string(), box, memo),
                      pictures::decodeFile(path.string(), box));
    writeFile(path, GetParam().after);
    expectSameOutcome(pictures::decodeFile(path.string(), box, memo),
                      pictures::decodeFile(path.string(), box));
}

// Built once at namespace scope and shared by every case and test below; the JPEG is 400x300.
const Bytes bmp = testDataBytes("fixtures/24bit.bmp");
const Bytes jpeg = photo(400, 300);

INSTANTIATE_TEST_SUITE_P(
    Changes, DecodeMemoChangeTest,
    testing::Values(ChangeCase{"Unchanged", jpeg, jpeg},
                    ChangeCase{"OnePixelChangedAtTheSameLength", bmp, onePixelChanged(bmp)},
                    ChangeCase{"ReplacedByAnotherKind", jpeg, bmp},
                    ChangeCase{"CutShort", bmp, cutTo(bmp, bmp.size() / 2)},
                    ChangeCase{"MadeWholeAgain", cutTo(bmp, bmp.size() / 2), bmp},
                    ChangeCase{"NotAPictureAnyMore", jpeg, Bytes(64, 'x')}),
    [](const auto& info) { return info.param.name; });

TEST(DecodeMemo, KeepsTheLastDecodeAndGivesItOnlyForTheSameBytesAndSize) {
    TempFolder folder;
    const std::filesystem::path path = folder.path() / "avatar.jpg";
    writeFile(path, jpeg);
    pictures::DecodeMemo memo;
    const pictures::DecodeResult first = pictures::decodeFile(path.string(), {90, 90}, memo);
    ASSERT_TRUE(first.picture);
    // A 400-wide JPEG comes back 150 wide for a 90x90 box and 50 wide for a 10x10 box. The decode
    // depends on the box, which is why find checks the box as well as the bytes.
    EXPECT_EQ(first.picture->width, 150);

    // After one decode the memo answers only for those exact bytes with that exact box; a
    // different box or a different file misses.
    ASSERT_TRUE(memo.find(jpeg, {90, 90}));
    EXPECT_FALSE(memo.find(jpeg, {10, 10}));
    EXPECT_FALSE(memo.find(bmp, {90, 90}));

    // Another box for the same file: decoded at the scale that box needs.
    const pictures::DecodeResult smaller = pictures::decodeFile(path.string(), {10, 10}, memo);
    ASSERT_TRUE(smaller.picture);
    EXPECT_EQ(smaller.picture->width, 50);
}

// Sixteen threads share one memo while alternating between a JPEG and a BMP. Each result must
// equal a memo-free decode of its own file, so an entry for one file never reaches a thread
// reading the other.
TEST(DecodeMemo, SharedByThreadsEachGetsItsOwnFile) {
    TempFolder folder;
    const std::filesystem::path paths[] = {folder.path() / "a.jpg", folder.path() / "b.bmp"};
    writeFile(paths[0], jpeg);
    writeFile(paths[1], bmp);
    const pictures::DecodeResult expected[] = {pictures::decodeFile(paths[0].string(), {90, 90}),
                                               pictures::decodeFile(paths[1].string(), {90, 90})};
    pictures::DecodeMemo memo;
    std::vector<pictures::DecodeResult> results(16);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < results.size(); ++i) {
        // i is captured by value so each thread writes only its own slot, and results is sized
        // before any thread starts, so the vector never reallocates while threads write.
        threads.emplace_back([&, i] {
            results[i] = pictures::decodeFile(paths[i % 2].string(), {90, 90}, memo);
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (std::size_t i = 0; i < results.size(); ++i) {
        SCOPED_TRACE(i);
        expectSameOutcome(results[i], expected[i % 2]);
    }
}

}  // namespace
