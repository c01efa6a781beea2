#include "paint/EmojiPictures.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QTextLayout>
#include <cmath>
#include <mutex>

#include "paint/FontChain.h"
#include "paint/FontRuns.h"

namespace paint {

namespace {

// Room for every emoji a forum's members use many times over (a picture is about 1.5 KB); a
// flood of distinct sequences, or of long joined ones, empties the cache rather than growing
// it.
constexpr qsizetype maxCachedBytes = 8 * 1024 * 1024;
// Room around the glyph's cell for strokes that pass it.
constexpr int margin = 2;
// No card shows more of one grapheme than this (a card is 300 wide): a joined chain of
// thousands of emoji from a table made by anyone gets a picture of a card's width, not one of
// its own length.
constexpr int maxPictureWidth = 1024;

std::unique_ptr<QTextLayout> layOutEmoji(const QString& grapheme) {
    auto layout = std::make_unique<QTextLayout>(grapheme, chainFont(emojiFontIndex()));
    layout->beginLayout();
    layout->createLine();
    layout->endLayout();
    return layout;
}

std::shared_ptr<const EmojiPicture> drawEmoji(const QString& grapheme) {
    const std::unique_ptr<QTextLayout> layout = layOutEmoji(grapheme);
    const QTextLine line = layout->lineAt(0);
    const QFontMetricsF metrics(chainFont(emojiFontIndex()));
    const int ascent = static_cast<int>(std::ceil(metrics.ascent()));
    const int height = ascent + static_cast<int>(std::ceil(metrics.descent())) + 2 * margin;
    const int width =
        static_cast<int>(std::min<qreal>(std::ceil(line.naturalTextWidth()), maxPictureWidth)) +
        2 * margin;
    auto picture = std::make_shared<EmojiPicture>();
    picture->image = QImage(width, height, QImage::Format_ARGB32_Premultiplied);
    picture->image.fill(Qt::transparent);
    picture->advance = line.naturalTextWidth();
    picture->offset = QPoint(-margin, -(ascent + margin));
    QPainter painter(&picture->image);
    line.draw(&painter, QPointF(margin, margin + ascent - line.ascent()));
    return picture;
}

}  // namespace

std::shared_ptr<const EmojiPicture> emojiPicture(const QString& grapheme) {
    static std::mutex lock;
    static QHash<QString, std::shared_ptr<const EmojiPicture>> pictures;
    static qsizetype cachedBytes = 0;
    {
        const std::lock_guard held(lock);
        const auto found = pictures.constFind(grapheme);
        if (found != pictures.constEnd()) {
            return found.value();
        }
    }
    std::shared_ptr<const EmojiPicture> drawn = drawEmoji(grapheme);
    const qsizetype bytes = drawn->image.sizeInBytes() + grapheme.size() * 2;
    const std::lock_guard held(lock);
    if (cachedBytes + bytes > maxCachedBytes) {
        pictures.clear();
        cachedBytes = 0;
    }
    if (!pictures.contains(grapheme)) {
        pictures.insert(grapheme, drawn);
        cachedBytes += bytes;
    }
    return drawn;
}

QList<QGlyphRun> emojiGlyphRuns(const QString& grapheme) {
    return layOutEmoji(grapheme)->glyphRuns();
}

}  // namespace paint
