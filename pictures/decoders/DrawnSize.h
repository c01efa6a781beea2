// The size a picture is about to be drawn at, when its caller knows it.
#pragma once

namespace pictures {

// A JPEG far larger than this box is decoded smaller, with libjpeg's DCT scaling, at the
// smallest scale that still covers the box in both directions; the drawing then stretches it
// as it would the full picture. Not set (0 x 0): the full picture.
struct DrawnSize {
    int width = 0;
    int height = 0;

    bool isSet() const { return width > 0 && height > 0; }
};

}  // namespace pictures
