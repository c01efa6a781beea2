// Reading a file to its end within a limit: the head first, then the rest, whatever size the
// file claimed when it was opened.
#include <unistd.h>

#include <gtest/gtest.h>
#include <string>

#include "files/FileHandle.h"
#include "files/ReadFile.h"

namespace {

// A pipe that holds `content` and is closed for writing: a file whose size says nothing.
files::FileHandle pipeHolding(const std::string& content) {
    int ends[2];
    if (::pipe(ends) != 0) {
        return {};
    }
    files::FileHandle writer(ends[1]);
    if (::write(writer.fd(), content.data(), content.size()) !=
        static_cast<ssize_t>(content.size())) {
        return {};
    }
    return files::FileHandle(ends[0]);
}

struct ReadCase {
    const char* name;
    std::size_t size;          // what the file holds
    std::size_t expectedSize;  // what fstat said at opening
    std::size_t limit;
    std::size_t head;  // read with readUpTo first
    files::ReadEnd end;
};

class ReadToEndTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadToEndTest, ReadsTheWholeFileOrSaysItIsTooLarge) {
    const ReadCase& c = GetParam();
    std::string content(c.size, '\0');
    for (std::size_t i = 0; i < content.size(); ++i) {
        content[i] = static_cast<char>(i * 7 + 1);
    }
    files::FileHandle file = pipeHolding(content);
    ASSERT_TRUE(file.isOpen());
    std::string bytes;
    ASSERT_TRUE(files::readUpTo(file.fd(), c.head, bytes));
    EXPECT_EQ(bytes, content.substr(0, c.head));
    EXPECT_EQ(files::readToEnd(file.fd(), c.limit, c.expectedSize, bytes), c.end);
    if (c.end == files::ReadEnd::Whole) {
        EXPECT_EQ(bytes, content);
    } else {
        EXPECT_EQ(bytes, content.substr(0, c.limit + 1));
    }
}

// 16 KiB fits in a pipe's buffer, so the writer never waits for the reader.
INSTANTIATE_TEST_SUITE_P(
    Files, ReadToEndTest,
    ::testing::Values(ReadCase{"Empty", 0, 0, 100, 0, files::ReadEnd::Whole},
                      ReadCase{"AsExpected", 5000, 5000, 10000, 16, files::ReadEnd::Whole},
                      ReadCase{"ExactlyTheLimit", 5000, 5000, 5000, 16, files::ReadEnd::Whole},
                      ReadCase{"OneByteOver", 5001, 5000, 5000, 16, files::ReadEnd::TooLarge},
                      ReadCase{"GrewSinceOpening", 16000, 10, 20000, 4, files::ReadEnd::Whole},
                      ReadCase{"GrewPastTheLimit", 16000, 10, 9000, 4, files::ReadEnd::TooLarge},
                      ReadCase{"ShrankSinceOpening", 300, 5000, 10000, 16, files::ReadEnd::Whole},
                      ReadCase{"HeadLongerThanTheFile", 3, 3, 100, 16, files::ReadEnd::Whole}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

TEST(ReadFileTest, AReadThatFailsSaysSo) {
    // A descriptor open for writing only cannot be read.
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const files::FileHandle reader(ends[0]);
    const files::FileHandle writer(ends[1]);
    std::string bytes;
    EXPECT_FALSE(files::readUpTo(writer.fd(), 4, bytes));
    EXPECT_EQ(files::readToEnd(writer.fd(), 100, 0, bytes), files::ReadEnd::Failed);
    EXPECT_TRUE(bytes.empty());
}

TEST(FileHandleTest, ClosesOnceAndHandsOver) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    files::FileHandle reader(ends[0]);
    files::FileHandle moved(std::move(reader));
    EXPECT_FALSE(reader.isOpen());
    EXPECT_EQ(moved.fd(), ends[0]);
    EXPECT_EQ(moved.close(), 0);
    EXPECT_FALSE(moved.isOpen());
    EXPECT_EQ(::close(ends[0]), -1);  // closed already
    files::FileHandle writer(ends[1]);
    EXPECT_EQ(::close(writer.release()), 0);
    EXPECT_FALSE(writer.isOpen());
}

}  // namespace
