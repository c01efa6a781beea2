// The window icon as PNG files for the desktop's icon themes, drawn from the embedded icon's
// 32 x 32 design.
#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include "assets/Assets.h"
#include "pictures/decoders/LoadPicture.h"

namespace {

constexpr int design = 32;

// The embedded icon through our own ICO decoder: ARGB, transparent where its mask is set.
const raster::Picture& windowIcon() {
    static const raster::Picture icon = *pictures::loadPictureBytes(assets::windowIcon());
    return icon;
}

QRgb designPixel(int x, int y) {
    const std::uint32_t argb = windowIcon().pixels[std::size_t(y * design + x)];
    return qAlpha(argb) == 0 ? 0 : argb;
}

QImage iconPng(int size) {
    return QImage(QStringLiteral(NAMECARD_ICON_FOLDER "/icon-%1.png").arg(size), "PNG")
        .convertToFormat(QImage::Format_ARGB32);
}

// The design pixels that output pixel (x, y) of a size x size icon covers, at least in part.
std::vector<QRgb> covered(int x, int y, int size) {
    std::vector<QRgb> pixels;
    const auto first = [size](int at) { return at * design / size; };
    const auto last = [size](int at) { return ((at + 1) * design - 1) / size; };
    for (int sy = first(y); sy <= last(y); ++sy) {
        for (int sx = first(x); sx <= last(x); ++sx) {
            pixels.push_back(designPixel(sx, sy));
        }
    }
    return pixels;
}

TEST(DesktopIcons, EachSizeShowsTheDesignWhereItCoversOneColour) {
    ASSERT_EQ(windowIcon().width, design);
    for (const QString& text : QStringLiteral(NAMECARD_ICON_SIZES).split(u',')) {
        const int size = text.toInt();
        SCOPED_TRACE(size);
        const QImage png = iconPng(size);
        ASSERT_EQ(png.size(), QSize(size, size));
        int checked = 0;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const std::vector<QRgb> under = covered(x, y, size);
                if (std::all_of(under.begin(), under.end(),
                                [&](QRgb p) { return p == under[0]; })) {
                    ASSERT_EQ(png.pixel(x, y), under[0]) << x << "," << y;
                    ++checked;
                }
            }
        }
        EXPECT_GT(checked, size * size / 4) << "enough pixels covered by one colour to tell";
    }
}

TEST(DesktopIcons, SixteenPixelsAverageFourDesignPixelsEach) {
    const QImage png = iconPng(16);
    ASSERT_EQ(png.size(), QSize(16, 16));
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const std::vector<QRgb> under = covered(x, y, 16);
            ASSERT_EQ(under.size(), 4u);
            const auto opaque =
                std::count_if(under.begin(), under.end(), [](QRgb p) { return qAlpha(p) == 255; });
            EXPECT_NEAR(qAlpha(png.pixel(x, y)), opaque * 255 / 4.0, 0.5) << x << "," << y;
        }
    }
}

}  // namespace
