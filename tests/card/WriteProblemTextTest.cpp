// The words for a file that could not be written, as the window's box and namecard-cli say them.
#include <gtest/gtest.h>
#include <cerrno>
#include <cstring>
#include <string>

#include "card/WriteProblemText.h"
#include "files/WriteFile.h"

namespace {

using files::WriteProblem;

// name becomes the suffix of each instance's test name; text is the expected UTF-8 phrase, empty
// for WriteProblem::none.
struct PhraseCase {
    const char* name;
    WriteProblem problem;
    const char* text;
};

class WriteProblemTextTest : public ::testing::TestWithParam<PhraseCase> {};

TEST_P(WriteProblemTextTest, SaysTheProblemInChinese) {
    // The system's error number behind a named problem does not change its words.
    const files::WriteResult result{GetParam().problem, EIO};
    EXPECT_EQ(card::writeProblemText(result).toStdString(), GetParam().text);
}

// The lambda at the end names instances by their case, for example
// Problems/WriteProblemTextTest.SaysTheProblemInChinese/DiskFull.
INSTANTIATE_TEST_SUITE_P(
    Problems, WriteProblemTextTest,
    ::testing::Values(PhraseCase{"None", WriteProblem::none, ""},
                      PhraseCase{"NoName", WriteProblem::noName, "没有文件名"},
                      PhraseCase{"FolderMissing", WriteProblem::folderMissing, "文件夹不存在"},
                      PhraseCase{"NoPermission", WriteProblem::noPermission, "没有写入权限"},
                      PhraseCase{"ReadOnlyFile", WriteProblem::readOnlyFile, "文件是只读的"},
                      PhraseCase{"ReadOnlyDisk", WriteProblem::readOnlyDisk, "磁盘是只读的"},
                      PhraseCase{"DiskFull", WriteProblem::diskFull, "磁盘空间不足"},
                      PhraseCase{"IsFolder", WriteProblem::isFolder, "这是一个文件夹"},
                      PhraseCase{"NameTooLong", WriteProblem::nameTooLong, "文件名太长"},
                      PhraseCase{"InUse", WriteProblem::inUse, "文件正在被使用"},
                      PhraseCase{"DeviceError", WriteProblem::deviceError, "磁盘读写出错"}),
    [](const auto& info) { return std::string(info.param.name); });

// For WriteProblem::other the text wraps the system's message for the error number in full-width
// parentheses; comparing with this process's own strerror keeps the test independent of the
// locale's wording.
TEST(WriteProblemText, GivesTheSystemsWordsForARarerError) {
    const files::WriteResult result{WriteProblem::other, EXDEV};
    EXPECT_EQ(card::writeProblemText(result).toStdString(),
              std::string("写入失败（") + std::strerror(EXDEV) + "）");
}

}  // namespace
