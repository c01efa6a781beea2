/*
 * Holds the row captions and the sample rows, and tests whether a row writes nothing.
 */
#include "card/CardTexts.h"

#include <algorithm>

namespace card {

namespace {

bool isBlank(QChar c) {
    return c == QChar(0x0020) || c == QChar(0x3000);
}

}  // namespace

const std::array<QString, rowCount>& rowCaptions() {
    static const std::array<QString, rowCount> captions = {
        QStringLiteral("论坛昵称："), QStringLiteral("论坛名称："), QStringLiteral("论坛职位："),
        QStringLiteral("联系ＱＱ："), QStringLiteral("个性签名："),
    };
    return captions;
}

// An empty row is blank too, since all_of is true on an empty range. "a b" is not blank, so
// trimming both ends comes down to testing every character.
bool isBlankRow(const QString& text) {
    return std::all_of(text.begin(), text.end(), isBlank);
}

const CardTexts& sampleTexts() {
    static const CardTexts texts = {
        QStringLiteral("zelk0731"),           QStringLiteral("Tarnwick"),
        QStringLiteral("普通会员"),           QStringLiteral("416832057"),
        QStringLiteral("等待的人，你在哪？"),
    };
    return texts;
}

}  // namespace card
