// An off-screen picture to draw on, with no widget: what a drawing surface keeps and repaints
// from, and what a card is composed on away from any window (on any thread).
#pragma once

#include <QColor>
#include <QImage>
#include <memory>

#include "paint/DrawingSurface.h"

namespace paint {

class PaintBuffer final : public DrawingSurface {
  public:
    // `smoothScaling`: stretched pictures are smoothed (area-averaging when shrinking), else
    // taken nearest-pixel.
    explicit PaintBuffer(QColor background, bool smoothScaling = true);

    // 32-bit RGB, one pixel per pixel whatever the screen's scale.
    const QImage& image() const { return image_; }

    // The background that clear() and new room get: a colour, and a picture tiled over it from
    // the top left (none: the colour alone).
    void setBackground(QColor color, std::shared_ptr<const raster::Picture> pattern);
    void clear();
    // Copies the whole of `source`, from its 0,0, into this buffer at 0,0.
    void copyFrom(const PaintBuffer& source);
    // Takes `drawn` (another buffer's image()) as this buffer's picture, size and all; the
    // pixels are shared until the first drawing.
    void startFrom(const QImage& drawn);

    void setSize(int width, int height) override;
    void drawPicture(const raster::Picture& picture, int x, int y) override;
    void drawPictureStretched(const raster::Picture& picture, int x, int y, int w, int h) override;
    void setTextColor(ColorRef color) override;
    void writeText(int x, int y, const QString& text) override;

  private:
    QImage image_;
    QColor background_;
    std::shared_ptr<const raster::Picture> pattern_;
    ColorRef textColor_ = 0x00000000;
    bool smoothScaling_;
};

// Whether stretched pictures are smoothed on the primary screen: not where it shows 16 bits or
// fewer per pixel, and always without a screen.
bool smoothScalingOnScreen();

// The picture's pixels seen as a QImage, without a copy: valid while the picture lives.
QImage imageView(const raster::Picture& picture);

}  // namespace paint
