// Which texts write no row: only spaces and full-width spaces are blanks.
#include <gtest/gtest.h>

#include "card/ComposeCard.h"

namespace {

// One table row: a label printed on failure, the input text, and whether isBlankRow must call it
// blank.
struct BlankCase {
    const char* what;
    QString text;
    bool blank;
};

TEST(IsBlankRow, OnlySpacesAndFullWidthSpacesAreBlank) {
    // Only U+0020 and U+3000 count as blank. A tab, a line break or a no-break space, alone or
    // among spaces, makes the text not blank, while a null QString is blank because it holds no
    // other character.
    const BlankCase cases[] = {
        {"empty", QString(), true},
        {"one space", QStringLiteral(" "), true},
        {"full-width spaces", QStringLiteral("\u3000\u3000"), true},
        {"spaces of both widths", QStringLiteral(" \u3000 \u3000 "), true},
        {"a tab", QStringLiteral("\t"), false},
        {"a line break", QStringLiteral("\n"), false},
        {"a no-break space", QStringLiteral("\u00A0"), false},
        {"spaces around a letter", QStringLiteral("  a  "), false},
        {"full-width spaces around a character", QStringLiteral("\u3000名\u3000"), false},
        {"a tab between spaces", QStringLiteral(" \t "), false},
        {"digits", QStringLiteral("416832057"), false},
    };
    for (const BlankCase& c : cases) {
        // Streaming c.what names the failing case, and EXPECT lets the loop go on, so every wrong
        // case is reported and not just the first.
        EXPECT_EQ(card::isBlankRow(c.text), c.blank) << c.what;
    }
}

}  // namespace
