/*
 * Turns a files::WriteResult into the Chinese phrase shown to the user. Each known problem has one
 * fixed phrase, none gives an empty string, and anything else gets the system's text for the saved
 * error number.
 */
#include "card/WriteProblemText.h"

#include <cstring>
#include <string>

#include "files/WriteFile.h"

namespace card {

namespace {

std::string phraseOf(const files::WriteResult& result) {
    using files::WriteProblem;
    switch (result.problem) {
        case WriteProblem::none:
            return {};
        case WriteProblem::noName:
            return "没有文件名";
        case WriteProblem::folderMissing:
            return "文件夹不存在";
        case WriteProblem::noPermission:
            return "没有写入权限";
        case WriteProblem::readOnlyFile:
            return "文件是只读的";
        case WriteProblem::readOnlyDisk:
            return "磁盘是只读的";
        case WriteProblem::diskFull:
            return "磁盘空间不足";
        case WriteProblem::isFolder:
            return "这是一个文件夹";
        case WriteProblem::nameTooLong:
            return "文件名太长";
        case WriteProblem::inUse:
            return "文件正在被使用";
        case WriteProblem::deviceError:
            return "磁盘读写出错";
        // Only this case leaves the switch. It, and any value outside the listed ones, ends with
        // the strerror text for result.error.
        case WriteProblem::other:
            break;
    }
    // The system's own words, for the rarer errors.
    return std::string("写入失败（") + std::strerror(result.error) + "）";
}

}  // namespace

QString writeProblemText(const files::WriteResult& result) {
    // Converted from the UTF-8 std::string built above.
    return QString::fromUtf8(phraseOf(result));
}

}  // namespace card
