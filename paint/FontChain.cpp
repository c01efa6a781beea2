#include "paint/FontChain.h"

#include <QStringList>
#include <array>

namespace paint {

namespace {

// Packages: fonts-wqy-microhei (the first), fonts-noto-color-emoji (the emoji) and
// fonts-noto-core (the rest).
constexpr std::array chain = {
    ChainFont{"WenQuanYi Micro Hei",
              "the card's face: Chinese, Latin, Greek, Cyrillic, kana, Hangul syllables, and "
              "U+FFFD, the one replacement for what no font here has"},
    ChainFont{"Noto Sans",
              "Latin for Vietnamese and IPA, combining accents, more Greek and Cyrillic"},
    ChainFont{"Noto Sans Arabic", "Arabic, Persian and Urdu, joined"},
    ChainFont{"Noto Sans Hebrew", "Hebrew with its points"},
    ChainFont{"Noto Sans Devanagari", "Hindi, Marathi, Nepali, shaped"},
    ChainFont{"Noto Sans Thai", "Thai, shaped"},
    ChainFont{"Noto Sans Bengali", "Bengali and Assamese"},
    ChainFont{"Noto Sans Tamil", "Tamil"},
    ChainFont{"Noto Sans Telugu", "Telugu"},
    ChainFont{"Noto Sans Gujarati", "Gujarati"},
    ChainFont{"Noto Sans Gurmukhi", "Punjabi (Gurmukhi)"},
    ChainFont{"Noto Sans Kannada", "Kannada"},
    ChainFont{"Noto Sans Malayalam", "Malayalam"},
    ChainFont{"Noto Sans Sinhala", "Sinhala"},
    ChainFont{"Noto Sans Khmer", "Khmer"},
    ChainFont{"Noto Sans Lao", "Lao"},
    ChainFont{"Noto Sans Myanmar", "Burmese"},
    ChainFont{"Noto Sans Georgian", "Georgian"},
    ChainFont{"Noto Sans Armenian", "Armenian"},
    ChainFont{"Noto Sans Ethiopic", "Amharic and Tigrinya (Ethiopic)"},
    ChainFont{"Noto Sans Symbols", "technical and other symbols drawn as text"},
    ChainFont{"Noto Sans Symbols2", "arrows, shapes, chess, dingbats drawn as text"},
    ChainFont{"Noto Sans Math", "mathematical letters and operators"},
    ChainFont{"Noto Color Emoji",
              "emoji in colour: sequences, skin tones, flags, keycaps (bitmaps scaled to the row)"},
};

}  // namespace

std::span<const ChainFont> fontChain() {
    return chain;
}

int emojiFontIndex() {
    return static_cast<int>(chain.size()) - 1;
}

QFont withChainFallbacks(QFont font) {
    // Qt picks a control's font character by character, so an emoji and its skin tone or
    // joined partners stay whole only if one font is asked for all of them before a text font
    // has a black copy of the emoji: the emoji font comes right after the card's face.
    // A face that is not installed ("宋体") keeps its stand-ins ahead of the chain.
    QStringList families = QStringList{font.family()} + QFont::substitutes(font.family());
    const auto add = [&families](const ChainFont& entry) {
        const QString family = QString::fromUtf8(entry.family);
        if (!families.contains(family, Qt::CaseInsensitive)) {
            families << family;
        }
    };
    add(chain.front());
    add(chain.back());
    for (const ChainFont& entry : chain) {
        add(entry);
    }
    font.setFamilies(families);
    return font;
}

}  // namespace paint
