#include "paint/FontRuns.h"

#include <unicode/uchar.h>

#include <QFontDatabase>
#include <QFontMetrics>
#include <QStringList>
#include <QTextBoundaryFinder>
#include <optional>

#include "paint/FontChain.h"
#include "paint/Fonts.h"

namespace paint {

namespace {

constexpr char32_t brokenSurrogate = 0xFFFFFFFF;

std::vector<char32_t> codePoints(QStringView text) {
    std::vector<char32_t> points;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            points.push_back(QChar::surrogateToUcs4(c, text[i + 1]));
            ++i;
        } else {
            points.push_back(c.isSurrogate() ? brokenSurrogate : c.unicode());
        }
    }
    return points;
}

bool has(char32_t c, UProperty property) {
    return u_hasBinaryProperty(static_cast<UChar32>(c), property) != 0;
}

// Characters no font is asked to draw: half a surrogate pair, an unassigned code point (a font
// may map one, but it means nothing yet), a control other than a kind of space (a tab is
// spacing in a row, as it always was).
bool neverDrawable(char32_t c) {
    if (c == brokenSurrogate) {
        return true;
    }
    switch (u_charType(static_cast<UChar32>(c))) {
        case U_UNASSIGNED:
        case U_SURROGATE:
            return true;
        case U_CONTROL_CHAR:
        case U_LINE_SEPARATOR:
        case U_PARAGRAPH_SEPARATOR:
            return !u_isUWhiteSpace(static_cast<UChar32>(c));
        default:
            return false;
    }
}

// A space, a tab, a line break: the first font lays them out, drawn or not.
bool spacing(const std::vector<char32_t>& grapheme) {
    for (const char32_t c : grapheme) {
        if (!u_isUWhiteSpace(static_cast<UChar32>(c))) {
            return false;
        }
    }
    return true;
}

bool asksForEmoji(const std::vector<char32_t>& grapheme) {
    bool joined = false;
    int pictographs = 0;
    for (const char32_t c : grapheme) {
        if (c == 0xFE0E) {
            return false;
        }
        if (c == 0xFE0F || c == 0x20E3 || has(c, UCHAR_EMOJI_MODIFIER) ||
            has(c, UCHAR_REGIONAL_INDICATOR)) {
            return true;
        }
        joined = joined || c == 0x200D;
        pictographs += has(c, UCHAR_EXTENDED_PICTOGRAPHIC) ? 1 : 0;
    }
    return (joined && pictographs > 0) || has(grapheme.front(), UCHAR_EMOJI_PRESENTATION);
}

// The chain's fonts, opened when first asked about during one row.
class Coverage {
  public:
    bool draws(int font, const std::vector<char32_t>& grapheme) {
        if (!installed()[font]) {
            return false;
        }
        const QFontMetrics& m = metrics(font);
        for (const char32_t c : grapheme) {
            if (!has(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) && !m.inFontUcs4(c)) {
                return false;
            }
        }
        return true;
    }

  private:
    // A family that is not installed would be stood in for by whatever fontconfig likes: such
    // a font draws nothing here. (Asked by name: the name a font reports is in the user's
    // language, 文泉驿微米黑 under zh_CN.)
    static const std::vector<bool>& installed() {
        static const std::vector<bool> families = [] {
            // Qt 6.4 says no to the first hasFamily before its list of families is filled.
            QFontDatabase::families();
            std::vector<bool> found;
            for (const ChainFont& entry : fontChain()) {
                found.push_back(QFontDatabase::hasFamily(QString::fromUtf8(entry.family)));
            }
            return found;
        }();
        return families;
    }

    const QFontMetrics& metrics(int font) {
        auto& slot = metrics_[font];
        if (!slot) {
            slot.emplace(chainFont(font));
        }
        return *slot;
    }

    std::vector<std::optional<QFontMetrics>> metrics_ =
        std::vector<std::optional<QFontMetrics>>(fontChain().size());
};

// The font for one grapheme, or none.
std::optional<int> fontFor(const std::vector<char32_t>& grapheme, Coverage& coverage) {
    const int fonts = static_cast<int>(fontChain().size());
    const int emoji = emojiFontIndex();
    if (asksForEmoji(grapheme) && coverage.draws(emoji, grapheme)) {
        return emoji;
    }
    for (int font = 0; font < fonts; ++font) {
        if (coverage.draws(font, grapheme)) {
            return font;
        }
    }
    return std::nullopt;
}

bool allIgnorable(const std::vector<char32_t>& grapheme) {
    for (const char32_t c : grapheme) {
        if (!has(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT)) {
            return false;
        }
    }
    return true;
}

}  // namespace

QFont chainFont(int index) {
    QFont font = defaultUiFont();
    if (index != 0) {
        font.setFamily(QString::fromUtf8(fontChain()[index].family));
    }
    font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::NoFontMerging));
    return font;
}

RowText splitIntoFonts(const QString& row) {
    RowText split;
    split.text.reserve(row.size());
    Coverage coverage;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, row);
    qsizetype start = 0;
    for (qsizetype end = graphemes.toNextBoundary(); end != -1 && start < row.size();
         start = end, end = graphemes.toNextBoundary()) {
        const QStringView piece = QStringView(row).sliced(start, end - start);
        const std::vector<char32_t> grapheme = codePoints(piece);
        std::optional<int> font;
        bool drawable = true;
        for (const char32_t c : grapheme) {
            drawable = drawable && !neverDrawable(c);
        }
        if (drawable) {
            font = allIgnorable(grapheme) || spacing(grapheme) ? std::optional<int>(0)
                                                               : fontFor(grapheme, coverage);
        }
        const int at = static_cast<int>(split.text.size());
        if (font) {
            split.text += piece;
        } else {
            split.text += QChar(replacementCharacter);
            split.replaced = true;
            font = 0;
        }
        const int length = static_cast<int>(split.text.size()) - at;
        if (!split.runs.empty() && split.runs.back().font == *font && *font != emojiFontIndex()) {
            split.runs.back().length += length;
        } else {
            split.runs.push_back({at, length, *font});
        }
    }
    return split;
}

}  // namespace paint
