// The card as a PNG file, for forums that refuse BMP or limit a signature picture's size: the
// same pixels as the BMP, 24 bits per pixel, compressed as small as zlib makes it.
#pragma once

#include <QByteArray>

class QImage;

namespace pictures {

// The whole PNG file for retained: 8-bit RGB (colour type 2), not interlaced, the chunks IHDR,
// one IDAT and IEND and nothing else. Every one of the five row filters, and the usual
// per-row choice among them, is compressed at zlib's best level, and the smallest result is
// kept. Empty when the picture has no pixels or is too large to hold in memory.
QByteArray surfaceToPng(const QImage& retained);

}  // namespace pictures
