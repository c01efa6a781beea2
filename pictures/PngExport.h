// The card as a PNG file, for forums that refuse BMP or limit a signature picture's size: the
// same pixels as the BMP, 24 bits per pixel, compressed as small as zlib makes it, or quickly
// for a server that makes cards by the thousand.
#pragma once

#include <QByteArray>

class QImage;

namespace pictures {

enum class PngEncoding {
    Small,  // the smallest file we can make: the window's save (about 80 ms a card)
    Fast,   // a fortieth of the time for a somewhat larger file: the service and batch runs
};

// The whole PNG file for retained: 8-bit RGB (colour type 2), not interlaced, the chunks IHDR,
// one IDAT and IEND and nothing else. Every one of the five row filters, and the usual
// per-row choice among them, is compressed at zlib's best level, and the smallest result is
// kept. Fast: every row through the Sub filter, compressed by libdeflate at its level 2; on the
// cards this is smaller than what common PNG writers make at their default settings, at
// about the cost of drawing the card. Empty when the picture has no pixels or is too large to
// hold in memory.
QByteArray surfaceToPng(const QImage& retained, PngEncoding encoding = PngEncoding::Small);

}  // namespace pictures
