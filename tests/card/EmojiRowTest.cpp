// Emoji and other scripts typed into the edit boxes: each box shows them as the card draws
// them, emoji in colour and no character as a missing-glyph box, and the card shows the emoji
// in colour where the row is written.
#include <gtest/gtest.h>

#include <QGlyphRun>
#include <QLineEdit>
#include <QRawFont>
#include <QStringList>
#include <QTest>
#include <QTextLayout>
#include <algorithm>

#include "paint/FontChain.h"
#include "tests/card/CardPixels.h"
#include "tests/card/CardWindow.h"
#include "ui/design/ControlNames.h"

namespace {

using namespace cardtest;

// 😀, 👍 with a medium skin tone, and the flag of China (two regional indicators).
const QString emojiNickname =
    QStringLiteral("小明\U0001F600\U0001F44D\U0001F3FD\U0001F1E8\U0001F1F3");
const QString hebrew = QStringLiteral("שלום עולם");
const QString arabicAndDevanagari = QStringLiteral("مرحبا नमस्ते");

// Types `text` into `edit` one character (code point) per key, as a keyboard or an input
// method delivers it. QTest::keyClicks cannot: it looks each UTF-16 unit up in a table of
// ASCII keys, and Qt 6.4 aborts on anything past it (qasciikey.cpp), 小 as well as 😀.
void typeCharacters(QLineEdit* edit, const QString& text) {
    for (const char32_t c : text.toUcs4()) {
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString::fromUcs4(&c, 1),
                            Qt::NoModifier);
    }
}

// Empties the box as a person would: everything selected, then Backspace.
void clearByKeys(QLineEdit* edit) {
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Backspace);
}

bool saturated(QRgb pixel) {
    const int high = std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)});
    const int low = std::min({qRed(pixel), qGreen(pixel), qBlue(pixel)});
    return high - low >= 80;
}

// Pixels inside the box's frame, as it paints itself now, whose colour is far from any grey.
// The frame is left out: the style draws it in blue while the box has the focus.
int saturatedPixels(QLineEdit* edit) {
    const QRect inside = edit->rect().adjusted(3, 3, -3, -3);
    const QImage image = edit->grab(inside).toImage().convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            count += saturated(image.pixel(x, y));
        }
    }
    return count;
}

// Pixels of `area` that are saturated and darker than the template in some channel: white
// text only ever lightens the template, a colour emoji does not.
int colouredOverTemplate(const QImage& card, const QImage& background, const QRect& area) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb shown = card.pixel(x, y);
            const QRgb base = background.pixel(x, y);
            const bool darker = qRed(shown) + 30 < qRed(base) ||
                                qGreen(shown) + 30 < qGreen(base) ||
                                qBlue(shown) + 30 < qBlue(base);
            count += darker && saturated(shown);
        }
    }
    return count;
}

// The glyphs `font` lays `text` out with on one line, as QLineEdit lays out its text.
struct Glyphs {
    int total = 0;
    int missing = 0;    // .notdef (index 0): a missing-glyph box
    int outside = 0;    // from a font the card never draws with (Unifont draws a code point it
                        // does not know as a box with its number in hex)
    int emoji = 0;      // from the colour emoji font
    QStringList fonts;  // the family of each run, for messages
};

Glyphs layOut(const QString& text, const QFont& font) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QStringList chain;
    for (const paint::ChainFont& entry : paint::fontChain()) {
        chain << QString::fromUtf8(entry.family);
    }
    const QString emojiFamily = chain[paint::emojiFontIndex()];
    Glyphs result;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QList<quint32> glyphs = run.glyphIndexes();
        const QString family = run.rawFont().familyName();
        const int count = static_cast<int>(glyphs.size());
        result.total += count;
        result.missing += static_cast<int>(std::count(glyphs.begin(), glyphs.end(), 0u));
        result.outside += chain.contains(family) ? 0 : count;
        result.emoji += family == emojiFamily ? count : 0;
        result.fonts << QStringLiteral("%1 x%2").arg(family).arg(count);
    }
    return result;
}

class EmojiRowTest : public SharedCardWindowTest {
  protected:
    void SetUp() override { window_->reset(); }

    QLineEdit* box(const QString& name) { return window_->editBox(name).lineEdit(); }
};

TEST_F(EmojiRowTest, MissingGlyphsAreSeenByTheLayoutProbe) {
    // U+0378 is unassigned: no font has it, so the probe must report it.
    const QFont font = box(ui::names::nicknameBox)->font();
    const Glyphs unassigned = layOut(QStringLiteral("a\u0378b"), font);
    EXPECT_GT(unassigned.missing + unassigned.outside, 0)
        << unassigned.fonts.join(u", ").toStdString();
}

TEST_F(EmojiRowTest, NicknameBoxShowsTypedEmojiInColourWithNoMissingGlyph) {
    QLineEdit* nickname = box(ui::names::nicknameBox);
    ASSERT_NE(nickname, nullptr);
    clearByKeys(nickname);
    typeCharacters(nickname, QStringLiteral("小明"));
    ASSERT_EQ(nickname->text(), QStringLiteral("小明"));
    EXPECT_EQ(saturatedPixels(nickname), 0);

    typeCharacters(nickname, emojiNickname.mid(2));
    ASSERT_EQ(nickname->text(), emojiNickname);
    EXPECT_EQ(window_->editBox(ui::names::nicknameBox).content(), emojiNickname);
    EXPECT_GT(saturatedPixels(nickname), 40) << "the box shows no colour emoji";
    const Glyphs shown = layOut(nickname->text(), nickname->font());
    EXPECT_EQ(shown.missing + shown.outside, 0) << shown.fonts.join(u", ").toStdString();
}

// Each emoji alone in the box is one glyph of the colour font, as on the card.
void expectEachDrawnWholeInColour(QLineEdit* nickname, const QStringList& emoji) {
    for (const QString& one : emoji) {
        SCOPED_TRACE(one.toStdString());
        clearByKeys(nickname);
        typeCharacters(nickname, one);
        ASSERT_EQ(nickname->text(), one);
        EXPECT_GT(saturatedPixels(nickname), 20);
        const Glyphs shown = layOut(nickname->text(), nickname->font());
        EXPECT_EQ(shown.total, 1) << shown.fonts.join(u", ").toStdString();
        EXPECT_EQ(shown.emoji, 1) << shown.fonts.join(u", ").toStdString();
    }
}

TEST_F(EmojiRowTest, NicknameBoxDrawsEachEmojiWholeInTheColourFont) {
    QLineEdit* nickname = box(ui::names::nicknameBox);
    ASSERT_NE(nickname, nullptr);
    // A thumb that a text font also has, with and without its skin tone, and a joined
    // sequence (Mx Claus).
    expectEachDrawnWholeInColour(
        nickname, {QStringLiteral("\U0001F600"), QStringLiteral("\U0001F1E8\U0001F1F3"),
                   QStringLiteral("\U0001F44D"), QStringLiteral("\U0001F44D\U0001F3FD"),
                   QStringLiteral("\U0001F9D1\u200D\U0001F384")});
}

TEST_F(EmojiRowTest, CardShowsTheTypedEmojiInColour) {
    QLineEdit* nickname = box(ui::names::nicknameBox);
    ASSERT_NE(nickname, nullptr);
    const QImage background = templateImage(1);
    clearByKeys(nickname);
    typeCharacters(nickname, QStringLiteral("小明"));
    EXPECT_EQ(colouredOverTemplate(window_->card(), background, textLine(32)), 0);

    typeCharacters(nickname, emojiNickname.mid(2));
    const QImage& shown = window_->card();
    EXPECT_GT(colouredOverTemplate(shown, background, textLine(32)), 40);
    EXPECT_EQ(colouredOverTemplate(shown, background, QRect(120, 52, 180, 88)), 0);
    card::CardTexts texts = initialTexts();
    texts[0] = emojiNickname;
    EXPECT_EQ(differingPixels(shown, composeCard(1, texts, QString()), wholeCard), 0);
    // The panel on screen paints the card it holds.
    const QImage painted = window_->main().surfaces().preview->widget()->grab().toImage();
    EXPECT_EQ(differingPixels(painted.convertToFormat(QImage::Format_RGB32), shown, wholeCard), 0);
}

TEST_F(EmojiRowTest, RightToLeftAndIndicRowsShowNoMissingGlyphs) {
    struct Row {
        QString box;
        QString text;
    };
    const Row rows[] = {{ui::names::forumBox, hebrew},
                        {ui::names::signatureBox, arabicAndDevanagari}};
    card::CardTexts texts = initialTexts();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.box.toStdString());
        QLineEdit* edit = box(row.box);
        ASSERT_NE(edit, nullptr);
        clearByKeys(edit);
        typeCharacters(edit, row.text);
        ASSERT_EQ(edit->text(), row.text);
        const Glyphs shown = layOut(edit->text(), edit->font());
        EXPECT_EQ(shown.missing + shown.outside, 0) << shown.fonts.join(u", ").toStdString();
    }
    texts[1] = hebrew;
    texts[4] = arabicAndDevanagari;
    const QImage& shown = window_->card();
    EXPECT_EQ(differingPixels(shown, composeCard(1, texts, QString()), wholeCard), 0);
    EXPECT_GT(differingPixels(shown, templateImage(1), textLine(52)), 0);
    EXPECT_GT(differingPixels(shown, templateImage(1), textLine(112)), 0);
}

}  // namespace
