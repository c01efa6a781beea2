// Names in every script and emoji: each grapheme is drawn by the font of the chain meant for
// it, never as a missing-glyph box; what no font has is one visible replacement; emoji come in
// colour and whole (a family, a flag, a keycap is one picture).
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QRawFont>
#include <memory>
#include <set>

#include "card/OffscreenApplication.h"
#include "paint/EmojiPictures.h"
#include "paint/FontChain.h"
#include "paint/FontRuns.h"
#include "paint/Fonts.h"
#include "paint/PaintBuffer.h"
#include "paint/RowLayout.h"

namespace {

using namespace paint;

class TextFontsTest : public testing::Test {
  protected:
    // Under a Chinese desktop, where fontconfig names fonts in Chinese: every other test
    // program runs in the C locale.
    static void SetUpTestSuite() {
        qputenv("LC_ALL", "zh_CN.UTF-8");
        app_ = card::startOffscreenApplication("text_fonts_test");
    }
    static void TearDownTestSuite() { app_.reset(); }

  private:
    static inline std::unique_ptr<QGuiApplication> app_;
};

constexpr const char* cardFace = "WenQuanYi Micro Hei";
constexpr const char* emojiFace = "Noto Color Emoji";

struct ScriptCase {
    const char* what;
    QString text;
    const char* family;  // the font that draws what the card's face does not
    bool replaced = false;
    int emojiGlyphs = 0;  // glyphs the emoji font draws (a sequence is one)
};

const ScriptCase scriptCases[] = {
    {"Chinese and Latin", QStringLiteral("小明 Ming"), cardFace},
    {"Greek", QStringLiteral("Ελληνικά"), cardFace},
    {"Cyrillic", QStringLiteral("Привет"), cardFace},
    {"kana", QStringLiteral("ひらがな カタカナ"), cardFace},
    {"Hangul", QStringLiteral("안녕하세요"), cardFace},
    {"Vietnamese", QStringLiteral("Tiếng Việt"), cardFace},
    {"Arabic", QStringLiteral("مرحبا بالعالم"), "Noto Sans Arabic"},
    {"Hebrew with points", QStringLiteral("שָׁלוֹם"), "Noto Sans Hebrew"},
    {"Devanagari", QStringLiteral("नमस्ते"), "Noto Sans Devanagari"},
    {"Thai", QStringLiteral("สวัสดีครับ"), "Noto Sans Thai"},
    {"Bengali", QStringLiteral("বাংলা"), "Noto Sans Bengali"},
    {"Tamil", QStringLiteral("வணக்கம்"), "Noto Sans Tamil"},
    {"Georgian", QStringLiteral("გამარჯობა"), "Noto Sans Georgian"},
    {"Armenian", QStringLiteral("Բարեւ"), "Noto Sans Armenian"},
    {"Ethiopic", QStringLiteral("ሰላም"), "Noto Sans Ethiopic"},
    {"Khmer", QStringLiteral("សួស្តី"), "Noto Sans Khmer"},
    {"stacked accents", QStringLiteral("a\u0301\u0328 z\u0335\u0324"), "Noto Sans"},
    {"emoji", QStringLiteral("小明😀🎉"), emojiFace, false, 2},
    {"ZWJ couple", QStringLiteral("👩\u200D\u2764\uFE0F\u200D👨"), emojiFace, false, 1},
    {"ZWJ with a skin tone", QStringLiteral("👩🏽\u200D🚀"), emojiFace, false, 1},
    {"ZWJ flag", QStringLiteral("🏳\uFE0F\u200D🌈"), emojiFace, false, 1},
    {"skin tone", QStringLiteral("👍🏽"), emojiFace, false, 1},
    {"flag", QStringLiteral("🇨🇳"), emojiFace, false, 1},
    {"keycap", QStringLiteral("1\uFE0F\u20E3"), emojiFace, false, 1},
    {"subdivision flag",
     QStringLiteral("🏴\U000E0067\U000E0062\U000E0073\U000E0063\U000E0074\U000E007F"), emojiFace,
     false, 1},
    {"heart asking for emoji", QStringLiteral("\u2764\uFE0F"), emojiFace, false, 1},
    {"heart asking for text", QStringLiteral("\u2764\uFE0E"), "Noto Sans Symbols2"},
    {"unassigned code point", QStringLiteral("a\u0378b"), cardFace, true},
    {"a script no font has (Old Hangul jamo)", QStringLiteral("\u1100\u1161"), cardFace, true},
    {"a control character", QStringLiteral("a\u0007b"), cardFace, true},
    {"a tab, spacing as ever", QStringLiteral("a\tb"), cardFace},
    {"half a surrogate pair", QStringLiteral("a") + QChar(0xD83D) + QStringLiteral("b"), cardFace,
     true},
};

// What Qt calls a font of the chain: under zh_CN, 文泉驿微米黑 for WenQuanYi Micro Hei.
QString shownName(const char* family) {
    for (size_t index = 0; index < fontChain().size(); ++index) {
        if (QLatin1String(fontChain()[index].family) == QLatin1String(family)) {
            return QRawFont::fromFont(chainFont(static_cast<int>(index))).familyName();
        }
    }
    return QString();
}

int colouredPixels(const QImage& image) {
    int coloured = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            const int spread =
                std::max({qRed(p), qGreen(p), qBlue(p)}) - std::min({qRed(p), qGreen(p), qBlue(p)});
            coloured += spread > 40 ? 1 : 0;
        }
    }
    return coloured;
}

QImage drawn(const QString& text) {
    PaintBuffer buffer(Qt::white);
    buffer.setSize(300, 20);
    buffer.clear();
    buffer.setTextColor(0x000000);
    buffer.writeText(2, 2, text);
    return buffer.image();
}

TEST_F(TextFontsTest, EachScriptIsDrawnByItsFontWithNoMissingGlyph) {
    for (const ScriptCase& c : scriptCases) {
        SCOPED_TRACE(c.what);
        const RowText row = splitIntoFonts(c.text);
        EXPECT_EQ(row.replaced, c.replaced);
        EXPECT_EQ(row.text.count(QChar(replacementCharacter)), c.replaced ? 1 : 0);
        std::set<QString> families;
        for (const FontRun& run : row.runs) {
            if (run.font != 0) {
                families.insert(QString::fromUtf8(fontChain()[run.font].family));
            }
        }
        const QString expected = QString::fromUtf8(c.family);
        EXPECT_EQ(families, expected == QLatin1String(cardFace) ? std::set<QString>{}
                                                                : std::set<QString>{expected});

        int emojiGlyphs = 0;
        for (const QGlyphRun& run : rowGlyphRuns(row)) {
            const QString family = run.rawFont().familyName();
            EXPECT_TRUE(family == shownName(cardFace) || family == shownName(c.family))
                << family.toStdString();
            for (const quint32 glyph : run.glyphIndexes()) {
                EXPECT_NE(glyph, 0u) << "a missing-glyph box in " << family.toStdString();
            }
            emojiGlyphs += family == shownName(emojiFace) ? run.glyphIndexes().size() : 0;
        }
        EXPECT_EQ(emojiGlyphs, c.emojiGlyphs);

        const QImage image = drawn(c.text);
        EXPECT_NE(image, drawn(QString())) << "nothing drawn";
        EXPECT_EQ(colouredPixels(image) > 0, c.emojiGlyphs > 0);
    }
}

struct Ink {
    int colouredPixels = 0;
    int firstColoured = -1, lastColoured = -1;  // columns
    int firstDark = -1, lastDark = -1;          // columns of text drawn in black
};

Ink inkOf(const QImage& image) {
    Ink ink;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            const QRgb p = image.pixel(x, y);
            const int high = std::max({qRed(p), qGreen(p), qBlue(p)});
            const int low = std::min({qRed(p), qGreen(p), qBlue(p)});
            if (high - low > 40) {
                ++ink.colouredPixels;
                ink.lastColoured = x;
                ink.firstColoured = ink.firstColoured < 0 ? x : ink.firstColoured;
            } else if (high < 96) {
                ink.lastDark = x;
                ink.firstDark = ink.firstDark < 0 ? x : ink.firstDark;
            }
        }
    }
    return ink;
}

// Each emoji takes its own room in the line, after what comes before it in reading order.
TEST_F(TextFontsTest, EmojiTakeTheirOwnRoom) {
    const Ink one = inkOf(drawn(QStringLiteral("😀")));
    ASSERT_GT(one.colouredPixels, 0);
    EXPECT_EQ(inkOf(drawn(QStringLiteral("😀😀😀"))).colouredPixels, 3 * one.colouredPixels);
    const int emojiWidth = one.lastColoured - one.firstColoured + 1;

    const Ink plain = inkOf(drawn(QStringLiteral("ab")));
    const Ink between = inkOf(drawn(QStringLiteral("a😀b")));
    EXPECT_GE(between.lastDark, plain.lastDark + emojiWidth);
    EXPECT_LT(between.firstDark, between.firstColoured);

    // A line break in a row is a space: what follows stays on the line.
    const Ink broken = inkOf(drawn(QStringLiteral("😀\u2028b")));
    EXPECT_GT(broken.lastDark, broken.lastColoured);

    // Right to left: the emoji between two Hebrew words, each on its side.
    const Ink hebrew = inkOf(drawn(QStringLiteral("שלום😀עולם")));
    EXPECT_EQ(hebrew.colouredPixels, one.colouredPixels);
    EXPECT_LT(hebrew.firstDark, hebrew.firstColoured);
    EXPECT_GT(hebrew.lastDark, hebrew.lastColoured);
}

// A joined chain of hundreds of emoji (one grapheme, as long as a table's cell may be) is
// drawn, and its kept picture is no wider than a card could ever show.
TEST_F(TextFontsTest, AHugeEmojiSequenceCostsACardsWidth) {
    QString chain = QStringLiteral("😀");
    for (int i = 0; i < 200; ++i) {
        chain += QStringLiteral("\u200D😀");
    }
    EXPECT_LE(emojiPicture(chain)->image.width(), 1024 + 4);
    EXPECT_GT(emojiPicture(chain)->advance, 1024);
    EXPECT_GT(colouredPixels(drawn(chain)), 0);
}

// The card's face draws what it drew before, at the same places, next to a run of another
// font, and a row it draws alone is drawn as it always was.
TEST_F(TextFontsTest, TheCardsFaceIsUntouchedBesideOtherFonts) {
    const QString face = QStringLiteral("论坛昵称：小明");
    EXPECT_TRUE(splitIntoFonts(face).plain());
    const int width = static_cast<int>(QFontMetricsF(defaultUiFont()).horizontalAdvance(face));
    for (const QString& after :
         {QStringLiteral("😀"), QStringLiteral("שלום"), QStringLiteral("\u0378")}) {
        SCOPED_TRACE(after.toStdString());
        EXPECT_FALSE(splitIntoFonts(face + after).plain());
        const QImage alone = drawn(face).copy(0, 0, width, 20);
        const QImage mixed = drawn(face + after).copy(0, 0, width, 20);
        EXPECT_EQ(alone, mixed);
    }
}

}  // namespace
