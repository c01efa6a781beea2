// What pictures and text are drawn on: a drawing surface in a window, or a bare picture buffer
// away from any window.
#pragma once

#include <QString>

#include "paint/Colors.h"
#include "raster/Picture.h"

namespace paint {

class DrawingSurface {
  public:
    virtual ~DrawingSurface() = default;

    // What is drawn stays where it was; new room gets the background.
    virtual void setSize(int width, int height) = 0;
    // Pictures are copied over what is there; icons, cursors and pictures with alpha go
    // through their mask.
    virtual void drawPicture(const raster::Picture& picture, int x, int y) = 0;
    // The whole picture scaled to exactly w x h.
    virtual void drawPictureStretched(const raster::Picture& picture, int x, int y, int w,
                                      int h) = 0;
    virtual void setTextColor(ColorRef color) = 0;
    // One line of text in the default font on a transparent background, the top-left corner of
    // its text cell at x, y.
    virtual void writeText(int x, int y, const QString& text) = 0;
};

}  // namespace paint
