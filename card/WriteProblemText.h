// Why a file could not be written, in the words the window and namecard-cli both use.
#pragma once

#include <QString>

namespace files {
struct WriteResult;
}

namespace card {

// A short Chinese phrase for the user ("磁盘空间不足"); empty when the write did not fail.
QString writeProblemText(const files::WriteResult& result);

}  // namespace card
