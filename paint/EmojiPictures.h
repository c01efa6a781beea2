// Emoji drawn once and kept. The colour emoji font's glyphs are PNG pictures, which FreeType
// decodes again whenever Qt lays one out or draws it (about 0.2 ms each): a card of a few
// hundred emoji would cost a hundred times a plain one, at every keystroke and for every
// uncached card the service makes. Each emoji grapheme is shaped and drawn once per process.
#pragma once

#include <QGlyphRun>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QString>
#include <memory>

namespace paint {

struct EmojiPicture {
    QImage image;   // premultiplied ARGB, transparent around the emoji
    qreal advance;  // how far the emoji moves the pen
    QPoint offset;  // where the image's corner goes, from the pen on the baseline
};

// The picture of one emoji grapheme (a sequence is one) in the chain's emoji font, at most
// 1024 pixels wide however long the sequence.
std::shared_ptr<const EmojiPicture> emojiPicture(const QString& grapheme);

// The glyphs the picture is drawn from.
QList<QGlyphRun> emojiGlyphRuns(const QString& grapheme);

}  // namespace paint
