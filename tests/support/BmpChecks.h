// Checking a saved BMP file byte for byte against the picture it should hold.
#pragma once

#include <QByteArray>
#include <QImage>

namespace testsupport {

// Expects `bmp` to be the uncompressed 24-bit BMP file of `picture`: every header field, the
// rows bottom-up with each pixel in blue, green, red order, and zero fill bytes up to each
// row's 4-byte boundary.
void expectBmpFileOf(const QByteArray& bmp, const QImage& picture);

}  // namespace testsupport
