/*
 * Resamples the window icon's design to any square size by area weighting and hands the RGBA rows
 * to the PNG writer. For each output pixel, windowIconRgba asks overlap how much of each design
 * pixel it covers along each axis. It passes the product of the two to add, which sums coverage,
 * opaque coverage and weighted colour. Colour is then the opaque-weighted mean, and alpha is the
 * opaque share of the covered area.
 */
#include "DesktopIcons.h"

#include <algorithm>
#include <cmath>

#include "PngWriter.h"
#include "WindowIcon.h"

namespace pictures_gen {
namespace {

// How much of design pixel `source` the output pixel `target` covers, along one axis, in
// design pixels.
double overlap(int target, int source, int size) {
    // Scale is design pixels per output pixel. At size 48 it is 2/3, so target 1 spans 0.667 to
    // 1.333 and takes 0.333 from each of design pixels 0 and 1.
    const double scale = double(iconSize) / size;
    const double from = std::max(target * scale, double(source));
    const double to = std::min((target + 1) * scale, double(source + 1));
    return std::max(0.0, to - from);
}

struct Sum {
    double weight = 0, alpha = 0, red = 0, green = 0, blue = 0;
};

void add(Sum& sum, int x, int y, double weight) {
    // All covered area counts toward the total, but only opaque pixels count toward alpha and
    // colour.
    sum.weight += weight;
    const int index = iconPixel(x, y);
    if (index == iconTransparent) {
        return;
    }
    const std::uint32_t rgb = iconPaletteColour(index);
    sum.alpha += weight;
    sum.red += weight * ((rgb >> 16) & 0xFF);
    sum.green += weight * ((rgb >> 8) & 0xFF);
    sum.blue += weight * (rgb & 0xFF);
}

unsigned byte(double value) {
    // Rounds to the nearest integer and clamps to 0–255, so rounding can never step past a byte.
    return unsigned(std::clamp(std::lround(value), 0L, 255L));
}

}  // namespace

Bytes windowIconRgba(int size) {
    Bytes out;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            Sum sum;
            for (int sy = 0; sy < iconSize; ++sy) {
                const double wy = overlap(y, sy, size);
                for (int sx = 0; wy > 0 && sx < iconSize; ++sx) {
                    const double wx = overlap(x, sx, size);
                    if (wx > 0) {
                        add(sum, sx, sy, wx * wy);
                    }
                }
            }
            // Colours are averaged over the opaque part only, so edges do not darken.
            const double opaque = sum.alpha > 0 ? sum.alpha : 1;
            put8(out, byte(sum.red / opaque));
            put8(out, byte(sum.green / opaque));
            put8(out, byte(sum.blue / opaque));
            // Alpha is the opaque fraction of the covered area: a pixel half over transparent
            // design pixels gets 128.
            put8(out, byte(255 * sum.alpha / sum.weight));
        }
    }
    return out;
}

Bytes windowIconPng(int size) {
    return pngFile(size, size, windowIconRgba(size));
}

}  // namespace pictures_gen
