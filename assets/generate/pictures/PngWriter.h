// A PNG file of 8-bit RGBA pixels, for the desktop's icon themes.
#pragma once

#include "ByteWriter.h"

namespace pictures_gen {

// `rgba` holds width x height pixels, rows top-down, 4 bytes each (red, green, blue, alpha).
// Empty when zlib fails.
Bytes pngFile(int width, int height, const Bytes& rgba);

}  // namespace pictures_gen
