/*
 * Converts between command-line text and template numbers 1 to assets::templateCount.
 * templateNumberOf trims the text and parses it, refusing text such as "x", "0" or any number
 * above the count. templateNumberRule words that refusal, and templateList prints each number with
 * its chooser name.
 */
#include "cli/TemplateNumbers.h"

#include "assets/Assets.h"
#include "card/Templates.h"

namespace cli {

std::optional<int> templateNumberOf(const QString& text) {
    bool ok = false;
    const int number = text.trimmed().toInt(&ok);
    if (!ok || number < 1 || number > assets::templateCount) {
        return std::nullopt;
    }
    return number;
}

QString templateNumberRule(const QString& text) {
    return QStringLiteral("the template must be a number from 1 to %1, not \"%2\"")
        .arg(assets::templateCount)
        .arg(text);
}

QString templateList() {
    QString text;
    for (int number = 1; number <= assets::templateCount; ++number) {
        text += QStringLiteral("%1  %2\n").arg(number).arg(card::templateName(number));
    }
    return text;
}

}  // namespace cli
