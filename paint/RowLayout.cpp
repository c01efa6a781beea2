#include "paint/RowLayout.h"

#include <QFontMetricsF>
#include <QTextLayout>
#include <cmath>
#include <memory>
#include <vector>

#include "paint/EmojiPictures.h"
#include "paint/FontChain.h"

namespace paint {

namespace {

// Stands in the line for an emoji: a symbol, neutral between scripts as an emoji is, in the
// first font, drawn transparent and spaced to the emoji's width; the emoji's picture is drawn
// where it lands. (Not U+FFFC: Qt lays that out as an empty inline object.)
constexpr char16_t placeholder = u'\u25A1';

struct PlacedEmoji {
    int at;  // the placeholder's index in the laid-out text
    QString grapheme;
    std::shared_ptr<const EmojiPicture> picture;
};

struct LaidOutRow {
    std::unique_ptr<QTextLayout> layout;
    QList<QTextLayout::FormatRange> textRanges;  // what is drawn as text
    std::vector<PlacedEmoji> emoji;
};

// A row is one line: a line break in it is laid out as a space, as a plain string draws it.
QString oneLine(QString piece) {
    for (QChar& c : piece) {
        switch (c.unicode()) {
            case u'\n':
            case u'\v':
            case u'\f':
            case u'\r':
            case u'\u0085':
            case u'\u2028':
            case u'\u2029':
                c = u' ';
                break;
            default:
                break;
        }
    }
    return piece;
}

void placeEmoji(LaidOutRow& laidOut, QString& text, QList<QTextLayout::FormatRange>& formats,
                const QString& grapheme) {
    static const qreal placeholderAdvance =
        QFontMetricsF(chainFont(0)).horizontalAdvance(QChar(placeholder));
    std::shared_ptr<const EmojiPicture> picture = emojiPicture(grapheme);
    QFont spaced = chainFont(0);
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, picture->advance - placeholderAdvance);
    QTextLayout::FormatRange range;
    range.start = static_cast<int>(text.size());
    range.length = 1;
    range.format.setFont(spaced);
    range.format.setForeground(Qt::transparent);
    formats.append(range);
    laidOut.emoji.push_back({range.start, grapheme, std::move(picture)});
    text += QChar(placeholder);
}

LaidOutRow layOut(const RowText& row) {
    LaidOutRow laidOut;
    QString text;
    QList<QTextLayout::FormatRange> formats;
    for (const FontRun& run : row.runs) {
        const QString piece = row.text.mid(run.start, run.length);
        if (run.font != emojiFontIndex()) {
            QTextLayout::FormatRange range;
            range.start = static_cast<int>(text.size());
            range.length = run.length;
            range.format.setFont(chainFont(run.font));
            formats.append(range);
            laidOut.textRanges.append(range);
            text += oneLine(piece);
            continue;
        }
        placeEmoji(laidOut, text, formats, piece);
    }
    laidOut.layout = std::make_unique<QTextLayout>(text, chainFont(0));
    laidOut.layout->setFormats(formats);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    // The row starts with its caption, left to right; a right-to-left name reads so within it.
    option.setTextDirection(Qt::LeftToRight);
    laidOut.layout->setTextOption(option);
    laidOut.layout->beginLayout();
    laidOut.layout->createLine();
    laidOut.layout->endLayout();
    return laidOut;
}

}  // namespace

void drawRow(QPainter& painter, QPointF baselineStart, const RowText& row) {
    const LaidOutRow laidOut = layOut(row);
    const QTextLine line = laidOut.layout->lineAt(0);
    if (!line.isValid()) {
        return;
    }
    line.draw(&painter, QPointF(baselineStart.x(), baselineStart.y() - line.ascent()));
    for (const PlacedEmoji& emoji : laidOut.emoji) {
        // In a right-to-left run the cursor before a character is at its right.
        const qreal left = std::min(line.cursorToX(emoji.at), line.cursorToX(emoji.at + 1));
        const QPoint corner(static_cast<int>(std::lround(baselineStart.x() + left)),
                            static_cast<int>(std::lround(baselineStart.y())));
        painter.drawImage(corner + emoji.picture->offset, emoji.picture->image);
    }
}

QList<QGlyphRun> rowGlyphRuns(const RowText& row) {
    const LaidOutRow laidOut = layOut(row);
    QList<QGlyphRun> runs;
    for (const QTextLayout::FormatRange& range : laidOut.textRanges) {
        runs += laidOut.layout->glyphRuns(range.start, range.length);
    }
    for (const PlacedEmoji& emoji : laidOut.emoji) {
        runs += emojiGlyphRuns(emoji.grapheme);
    }
    return runs;
}

}  // namespace paint
