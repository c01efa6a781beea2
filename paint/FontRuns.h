// How a row of text is split between the font chain's fonts. The unit is the grapheme, so that
// what a reader sees as one character (a letter with its accents, an emoji family, a flag, a
// keycap) is drawn whole by one font.
#pragma once

#include <QFont>
#include <QString>
#include <vector>

namespace paint {

// What stands for a character that no font of the chain draws, in the first font.
inline constexpr char16_t replacementCharacter = u'\uFFFD';

struct FontRun {
    int start = 0;  // in UTF-16 units of RowText::text
    int length = 0;
    int font = 0;  // index into fontChain()
};

struct RowText {
    // The row as drawn: each grapheme no font draws (unassigned, a control, a script the chain
    // lacks) is one replacementCharacter.
    QString text;
    // In the text's order, end to end; neighbours are in different fonts, except that each
    // emoji grapheme is a run of its own (it is drawn as one picture).
    std::vector<FontRun> runs;
    bool replaced = false;

    // All in the first font with nothing replaced: drawn as a plain string, as it always was.
    bool plain() const {
        return !replaced && (runs.empty() || (runs.size() == 1 && runs[0].font == 0));
    }
};

// A grapheme goes to the first font of the chain that has all its characters, leaving out
// those that are never drawn (joiners, variation selectors, tags). One that asks for emoji (an
// emoji presentation character, U+FE0F, a skin tone, a keycap, a flag, a ZWJ sequence) tries
// the emoji font first; U+FE0E keeps it in the text fonts.
RowText splitIntoFonts(const QString& row);

// The chain's font `index` as the card draws with it: the card's size and hinting, and no
// fallback to other fonts.
QFont chainFont(int index);

}  // namespace paint
