/*
 * Pixel probes for the card tests. Each helper compares or checks the RGB channels of QImages over
 * a rectangle, or over the whole 300 x 140 card, reading through QImage::pixel, so callers must
 * pass areas that lie inside both images. templateImage decodes a built-in template's bytes into
 * an RGB32 copy, which is the background the drawn card is compared against.
 */
#include "tests/card/CardPixels.h"

#include <cstdlib>

#include "assets/Assets.h"
#include "paint/PaintBuffer.h"
#include "pictures/decoders/LoadPicture.h"

namespace cardtest {

namespace {

// Masks off the alpha byte, so pixels that differ only in alpha compare equal.
QRgb colourAt(const QImage& image, int x, int y) {
    return image.pixel(x, y) & 0x00FFFFFF;
}

bool outsideAll(int x, int y, const std::vector<QRect>& areas) {
    for (const QRect& area : areas) {
        if (area.contains(x, y)) {
            return false;
        }
    }
    return true;
}

}  // namespace

QRect textLine(int y) {
    // For example, textLine(52) covers x 120..299 and y 52..71.
    return QRect(textColumn.left(), y, textColumn.width(), 20);
}

QImage toImage(const raster::Picture& picture) {
    // A copy: the view shares the picture's pixels, which go with it.
    return paint::imageView(picture).copy().convertToFormat(QImage::Format_RGB32);
}

QImage templateImage(int number) {
    const auto picture = pictures::loadPictureBytes(assets::templatePicture(number));
    // A template that fails to decode gives a null QImage.
    return picture ? toImage(*picture) : QImage();
}

int differingPixels(const QImage& a, const QImage& b, const QRect& area) {
    int count = 0;
    // QRect's right() and bottom() are inclusive, hence the <= bounds; for wholeCard that is y
    // 0..139.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            count += colourAt(a, x, y) != colourAt(b, x, y) ? 1 : 0;
        }
    }
    return count;
}

int differingPixelsOutside(const QImage& a, const QImage& b, const std::vector<QRect>& left) {
    int count = 0;
    for (int y = 0; y < cardHeight; ++y) {
        for (int x = 0; x < cardWidth; ++x) {
            if (outsideAll(x, y, left) && colourAt(a, x, y) != colourAt(b, x, y)) {
                ++count;
            }
        }
    }
    return count;
}

int rightmostDifference(const QImage& a, const QImage& b, const QRect& area) {
    // Walks the columns from right to left and returns the first one with any differing pixel, so
    // the result is how far right the drawing reaches.
    for (int x = area.right(); x >= area.left(); --x) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            if (colourAt(a, x, y) != colourAt(b, x, y)) {
                return x;
            }
        }
    }
    return -1;
}

bool onlyLightened(const QImage& lighter, const QImage& base, const QRect& area) {
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb l = lighter.pixel(x, y);
            const QRgb b = base.pixel(x, y);
            // Equal pixels also pass, so the check can run over the whole area rather than only
            // over the pixels that differ.
            if (qRed(l) < qRed(b) || qGreen(l) < qGreen(b) || qBlue(l) < qBlue(b)) {
                return false;
            }
        }
    }
    return true;
}

bool allNear(const QImage& image, const QRect& area, QRgb colour, int tolerance) {
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (std::abs(qRed(p) - qRed(colour)) > tolerance ||
                std::abs(qGreen(p) - qGreen(colour)) > tolerance ||
                std::abs(qBlue(p) - qBlue(colour)) > tolerance) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace cardtest
