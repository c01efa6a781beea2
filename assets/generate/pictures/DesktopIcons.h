// The window icon at the sizes of the desktop's icon themes (hicolor), for the menu entry.
#pragma once

#include "ByteWriter.h"

namespace pictures_gen {

// The 32 x 32 design drawn at size x size, rows top-down, RGBA: each pixel the average of the
// design pixels it covers, weighted by the area covered, transparent ones counting as clear.
// Whole multiples of 32 repeat each design pixel; 32 is the design itself.
Bytes windowIconRgba(int size);

// windowIconRgba as a PNG file.
Bytes windowIconPng(int size);

}  // namespace pictures_gen
