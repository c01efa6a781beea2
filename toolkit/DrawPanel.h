// A drawing surface. Everything drawn on it goes into an off-screen buffer of its client size,
// from which it repaints; the buffer survives while the surface is hidden, and drawing on one
// surface never touches another.
#pragma once

#include <QImage>
#include <QString>
#include <memory>

#include "paint/DrawingSurface.h"
#include "paint/PaintBuffer.h"
#include "raster/Picture.h"
#include "toolkit/Control.h"

namespace toolkit {

class DrawPanelCanvas;

class DrawPanel : public Control, public paint::DrawingSurface {
  public:
    DrawPanel(Window* window, const ControlDesign& design);

    int clientWidth() const;
    int clientHeight() const;
    // The retained picture: client-sized, 32-bit RGB.
    const QImage& buffer() const { return buffer_.image(); }

    void setBorder(BorderStyle style);
    void setBackgroundPicture(std::shared_ptr<const raster::Picture> picture);

    // The outer size, as setWidth and setHeight.
    void setSize(int width, int height) override;
    void drawPicture(const raster::Picture& picture, int x, int y) override;
    // Smoothed (area-averaging when shrinking) when the display has more than 16 bits per
    // pixel, nearest-pixel otherwise.
    void drawPictureStretched(const raster::Picture& picture, int x, int y, int w, int h) override;
    void setTextColor(paint::ColorRef color) override;
    void writeText(int x, int y, const QString& text) override;
    // Copies the whole client area of `source`, from its 0,0, into this surface at 0,0.
    void copyFrom(const DrawPanel& source);
    // Fills the client area with the background colour (and the background picture, tiled).
    void clear();

    QWidget* clientHost() const override;

    // Whether stretched pictures are smoothed on this display.
    static bool smoothScaling();

  protected:
    void applyGeometry() override;

  private:
    void resizeBuffer();
    void changed();

    DrawPanelCanvas* canvas_ = nullptr;
    paint::PaintBuffer buffer_;
};

}  // namespace toolkit
