/*
 * Keeps one 32-bit RGB image that every drawing call paints into, and does nothing while that
 * image is null, which it is until setSize gives it a non-zero size. setSize and clear fill with
 * the background colour and tiled pattern, and resizing keeps the old pixels at the top left.
 * Pictures are drawn through imageView without a copy: masked ones blend, others overwrite. Text
 * is split between the chain's fonts first, and only rows needing more than the first font go
 * through drawRow.
 */
#include "paint/PaintBuffer.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

#include "paint/FontRuns.h"
#include "paint/Fonts.h"
#include "paint/RowLayout.h"

namespace paint {

namespace {

// A picture needs at least width times height pixels, so that imageView never reads past its
// buffer; a zero or negative size is rejected too.
bool drawable(const raster::Picture& picture) {
    return picture.width > 0 && picture.height > 0 &&
           picture.pixels.size() >= static_cast<size_t>(picture.width) * picture.height;
}

// Pictures without a mask replace what is under them; masked ones blend through it.
void drawOver(QImage& target, const raster::Picture& picture, int x, int y, const QImage& image) {
    QPainter painter(&target);
    if (!picture.hasMask) {
        // Source mode writes the picture's pixels as they are instead of blending them with what
        // is under them.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
    }
    painter.drawImage(x, y, image);
}

}  // namespace

bool smoothScalingOnScreen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // With no screen at all, as away from any window, smoothing stays on.
    return !screen || screen->depth() > 16;
}

QImage imageView(const raster::Picture& picture) {
    // The stride of width times 4 bytes means the pixels are packed row after row with no padding.
    return QImage(reinterpret_cast<const uchar*>(picture.pixels.data()), picture.width,
                  picture.height, picture.width * 4,
                  picture.hasMask ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

PaintBuffer::PaintBuffer(QColor background, bool smoothScaling)
    : background_(background), smoothScaling_(smoothScaling) {}

void PaintBuffer::setBackground(QColor color, std::shared_ptr<const raster::Picture> pattern) {
    background_ = color;
    pattern_ = std::move(pattern);
}

void PaintBuffer::clear() {
    if (image_.isNull()) {
        return;
    }
    image_.fill(background_);
    if (pattern_ && drawable(*pattern_)) {
        QPainter painter(&image_);
        painter.drawTiledPixmap(image_.rect(), QPixmap::fromImage(imageView(*pattern_)));
    }
}

void PaintBuffer::copyFrom(const PaintBuffer& source) {
    if (image_.isNull() || source.image_.isNull()) {
        return;
    }
    QPainter painter(&image_);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, source.image_);
}

void PaintBuffer::startFrom(const QImage& drawn) {
    // A null image is kept as it is; an RGB32 one is shared without conversion, so image_ stays
    // RGB32.
    image_ = drawn.format() == QImage::Format_RGB32 || drawn.isNull()
                 ? drawn
                 : drawn.convertToFormat(QImage::Format_RGB32);
}

void PaintBuffer::setSize(int width, int height) {
    // Negative sizes clamp to zero, and a zero side leaves image_ null, which turns every drawing
    // call into a no-op.
    const QSize size(std::max(0, width), std::max(0, height));
    if (image_.size() == size) {
        return;
    }
    const QImage old = image_;
    image_ = QImage(size, QImage::Format_RGB32);
    // The background is laid first so that room added by growing shows it; the old pixels then
    // cover the top left, and shrinking crops the right and bottom.
    clear();
    if (!old.isNull() && !image_.isNull()) {
        QPainter painter(&image_);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, 0, old);
    }
}

void PaintBuffer::drawPicture(const raster::Picture& picture, int x, int y) {
    if (image_.isNull() || !drawable(picture)) {
        return;
    }
    drawOver(image_, picture, x, y, imageView(picture));
}

void PaintBuffer::drawPictureStretched(const raster::Picture& picture, int x, int y, int w, int h) {
    if (image_.isNull() || !drawable(picture) || w <= 0 || h <= 0) {
        return;
    }
    const QImage source = imageView(picture);
    // Same size: drawn unscaled, with no resampling.
    const QImage scaled =
        source.size() == QSize(w, h)
            ? source
            : source.scaled(w, h, Qt::IgnoreAspectRatio,
                            smoothScaling_ ? Qt::SmoothTransformation : Qt::FastTransformation);
    drawOver(image_, picture, x, y, scaled);
}

void PaintBuffer::setTextColor(ColorRef color) {
    textColor_ = color;
}

void PaintBuffer::writeText(int x, int y, const QString& text) {
    if (image_.isNull() || text.isEmpty()) {
        return;
    }
    const QFont font = defaultUiFont();
    QPainter painter(&image_);
    painter.setFont(font);
    painter.setPen(toQColor(textColor_));
    // y is the top of the text: with an ascent of 11, y of 20 puts the baseline at 31.
    const QPointF baselineStart(x, y + QFontMetricsF(font).ascent());
    const RowText row = splitIntoFonts(text);
    if (row.plain()) {
        painter.drawText(baselineStart, text);
    } else {
        drawRow(painter, baselineStart, row);
    }
}

}  // namespace paint
