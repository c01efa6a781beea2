// Our picture decoders against Qt's image readers, on the same bytes in memory.
//   decode_bench [--benchmark_filter=Jpeg]
// Each input is made here: gradients with noise, written by Qt's writers (BMP, JPEG, ICO, PNG)
// or by our fixture builders (GIF with real LZW compression, PCX); and the card's own first
// template, the GIF decoded at every keystroke.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <cstdint>
#include <span>
#include <stdexcept>

#include "assets/Assets.h"
#include "pictures/decoders/LoadPicture.h"
#include "tests/pictures/builders/GifBuilder.h"
#include "tests/pictures/builders/PcxBuilder.h"

namespace {

using picturetest::Bytes;

// A photo-like picture: two gradients and some pixel noise, so that compressors work as on
// real avatars and cards.
QImage scene(int width, int height, QImage::Format format = QImage::Format_RGB32) {
    // Fills the buffer with transparent before painting, so that no uninitialised memory reaches
    // the pixels the gradients leave partly covered.
    QImage image(width, height, format);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, width, height);
    sky.setColorAt(0, QColor(30, 60, 160));
    sky.setColorAt(0.6, QColor(240, 180, 90));
    sky.setColorAt(1, QColor(40, 120, 60));
    painter.fillRect(image.rect(), sky);
    QRadialGradient sun(width * 0.3, height * 0.4, height * 0.35);
    sun.setColorAt(0, QColor(255, 250, 220, 230));
    sun.setColorAt(1, QColor(255, 250, 220, 0));
    painter.fillRect(image.rect(), sun);
    painter.end();
    // A linear congruential generator with a fixed seed, so every run encodes and decodes exactly
    // the same bytes. The top four bits give 0 to 15, so the noise runs from -8 to 7 on each
    // channel alike.
    std::uint32_t state = 2024;
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            state = state * 1664525 + 1013904223;
            const int noise = static_cast<int>(state >> 28) - 8;
            const QRgb pixel = row[x];
            // Each channel is clamped to 0..255 after the noise, and alpha is kept as painted.
            row[x] =
                qRgba(qBound(0, qRed(pixel) + noise, 255), qBound(0, qGreen(pixel) + noise, 255),
                      qBound(0, qBlue(pixel) + noise, 255), qAlpha(pixel));
        }
    }
    return image;
}

// Encodes into memory through Qt's writer for `format`; a quality of -1 leaves the writer's own
// default. A failure throws, because a benchmark on an empty input would measure nothing.
Bytes written(const QImage& image, const char* format, int quality = -1) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    if (!writer.write(image)) {
        throw std::runtime_error("Qt could not write " + std::string(format));
    }
    return Bytes(data.begin(), data.end());
}

// 256 colours by ordered dithering to a 6 x 7 x 6 cube, as GIF writers do.
Bytes gifOf(const QImage& image) {
    picturetest::GifRecipe recipe;
    recipe.width = static_cast<std::uint16_t>(image.width());
    recipe.height = static_cast<std::uint16_t>(image.height());
    // 6 x 7 x 6 gives 252 entries, laid down red outermost and blue innermost, so entry r*42 + g*6
    // + b holds levels (r, g, b). Red and blue step by 51 up to 255; green steps by 255/6, e.g. g
    // = 3 gives 127.
    for (int r = 0; r < 6; ++r) {
        for (int g = 0; g < 7; ++g) {
            for (int b = 0; b < 6; ++b) {
                recipe.globalTable.push_back(static_cast<std::uint32_t>(r * 51) << 16 |
                                             static_cast<std::uint32_t>(g * 255 / 6) << 8 |
                                             static_cast<std::uint32_t>(b * 51));
            }
        }
    }
    picturetest::GifImage frame;
    frame.width = recipe.width;
    frame.height = recipe.height;
    // The 4 x 4 Bayer matrix: thresholds 0 to 15, each once, spread so that neighbouring pixels
    // round differently.
    static constexpr int bayer[4][4] = {
        {0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            const int threshold = bayer[y % 4][x % 4];
            auto level = [&](int value, int levels) {
                // Scales the channel to sixteenths of a level, adds the threshold, then truncates.
                // Example: red 128 with 6 levels gives 128*5*16/255 = 40; adding thresholds 0..7
                // gives level 2, 8..15 gives level 3, so half the pixels round each way.
                const int scaled = value * (levels - 1) * 16 / 255 + threshold;
                return qMin(scaled / 16, levels - 1);
            };
            // The same r*42 + g*6 + b order as the table, so the index names the dithered colour.
            frame.indexes.push_back(static_cast<std::uint8_t>(
                level(qRed(pixel), 6) * 42 + level(qGreen(pixel), 7) * 6 + level(qBlue(pixel), 6)));
        }
    }
    recipe.images.push_back(std::move(frame));
    return picturetest::gifFile(recipe);
}

Bytes pcxOf(const QImage& image) {
    // Qt picks the 8-bit palette itself; the colour table's entries carry alpha in their top byte,
    // which the mask below drops.
    const QImage indexed = image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    picturetest::PcxRecipe recipe;
    recipe.width = indexed.width();
    recipe.height = indexed.height();
    for (QRgb colour : indexed.colorTable()) {
        recipe.palette.push_back(colour & 0xFFFFFF);
    }
    // Copies only `width` bytes per row, leaving out any padding Qt keeps at the end of each scan
    // line.
    for (int y = 0; y < indexed.height(); ++y) {
        const uchar* row = indexed.constScanLine(y);
        recipe.values.insert(recipe.values.end(), row, row + indexed.width());
    }
    return picturetest::pcxFile(recipe);
}

// Copies the embedded template into the builders' byte type, which the decode helpers take.
Bytes templateGif() {
    const assets::Bytes bytes = assets::templatePicture(1);
    return Bytes(bytes.begin(), bytes.end());
}

// Each 1920 x 1080 input draws its own scene, so each format starts from identical pixels.
struct Inputs {
    Bytes templateGif = ::templateGif();
    Bytes smallGif = gifOf(scene(300, 140));
    Bytes largeGif = gifOf(scene(1920, 1080));
    Bytes bmp = written(scene(1920, 1080), "bmp");
    Bytes jpeg = written(scene(1920, 1080), "jpeg", 90);
    Bytes ico = written(scene(32, 32, QImage::Format_ARGB32), "ico");
    Bytes pcx = pcxOf(scene(1920, 1080));
    Bytes png = written(scene(1920, 1080), "png");
    Bytes pngAlpha = written(scene(300, 140, QImage::Format_ARGB32), "png");
};

// A function-local static: the inputs are built once, on the first call, and shared by every
// benchmark after. Each benchmark calls this before its timed loop, so building them is never
// counted.
const Inputs& inputs() {
    static const Inputs made;
    return made;
}

// Stops on the first failed decode and reports the decoder's error name. DoNotOptimize on the
// pixels keeps the decode from being dropped. Throughput counts input bytes, so both decoders are
// compared on the same figure.
void decodeOurs(benchmark::State& state, const Bytes& bytes) {
    for (auto _ : state) {
        pictures::DecodeResult result = pictures::decodeBytes(std::span<const std::uint8_t>(bytes));
        if (!result.picture) {
            state.SkipWithError(std::string(pictures::decodeErrorName(result.error)).c_str());
            return;
        }
        benchmark::DoNotOptimize(result.picture->pixels.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

// fromRawData does not copy, which holds only because `bytes` lives in the static inputs. A new
// buffer and reader each round put Qt's format detection and setup in the timed work as well.
void decodeQt(benchmark::State& state, const Bytes& bytes) {
    const QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<qsizetype>(bytes.size()));
    for (auto _ : state) {
        QBuffer buffer;
        buffer.setData(data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        const QImage image = reader.read();
        if (image.isNull()) {
            state.SkipWithError(reader.errorString().toStdString().c_str());
            return;
        }
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

// Each input is measured by our decoder and by Qt's readers in pairs; PCX is measured for ours
// alone.
void BM_Ours_GifTemplate(benchmark::State& state) {
    decodeOurs(state, inputs().templateGif);
}
void BM_Qt_GifTemplate(benchmark::State& state) {
    decodeQt(state, inputs().templateGif);
}
void BM_Ours_Gif300x140(benchmark::State& state) {
    decodeOurs(state, inputs().smallGif);
}
void BM_Qt_Gif300x140(benchmark::State& state) {
    decodeQt(state, inputs().smallGif);
}
void BM_Ours_Gif1920x1080(benchmark::State& state) {
    decodeOurs(state, inputs().largeGif);
}
void BM_Qt_Gif1920x1080(benchmark::State& state) {
    decodeQt(state, inputs().largeGif);
}
void BM_Ours_Bmp24_1920x1080(benchmark::State& state) {
    decodeOurs(state, inputs().bmp);
}
void BM_Qt_Bmp24_1920x1080(benchmark::State& state) {
    decodeQt(state, inputs().bmp);
}
void BM_Ours_Jpeg1920x1080(benchmark::State& state) {
    decodeOurs(state, inputs().jpeg);
}
void BM_Qt_Jpeg1920x1080(benchmark::State& state) {
    decodeQt(state, inputs().jpeg);
}
void BM_Ours_Ico32x32(benchmark::State& state) {
    decodeOurs(state, inputs().ico);
}
void BM_Qt_Ico32x32(benchmark::State& state) {
    decodeQt(state, inputs().ico);
}
void BM_Ours_Pcx8_1920x1080(benchmark::State& state) {
    decodeOurs(state, inputs().pcx);
}
void BM_Ours_Png1920x1080(benchmark::State& state) {
    decodeOurs(state, inputs().png);
}
void BM_Qt_Png1920x1080(benchmark::State& state) {
    decodeQt(state, inputs().png);
}
void BM_Ours_PngAlpha300x140(benchmark::State& state) {
    decodeOurs(state, inputs().pngAlpha);
}
void BM_Qt_PngAlpha300x140(benchmark::State& state) {
    decodeQt(state, inputs().pngAlpha);
}

BENCHMARK(BM_Ours_GifTemplate);
BENCHMARK(BM_Qt_GifTemplate);
BENCHMARK(BM_Ours_Gif300x140);
BENCHMARK(BM_Qt_Gif300x140);
// The 1920 x 1080 inputs report in milliseconds; the template, 300 x 140 and 32 x 32 inputs keep
// the library's default unit.
BENCHMARK(BM_Ours_Gif1920x1080)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Qt_Gif1920x1080)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ours_Bmp24_1920x1080)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Qt_Bmp24_1920x1080)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ours_Jpeg1920x1080)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Qt_Jpeg1920x1080)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ours_Ico32x32);
BENCHMARK(BM_Qt_Ico32x32);
BENCHMARK(BM_Ours_Pcx8_1920x1080)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ours_Png1920x1080)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Qt_Png1920x1080)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ours_PngAlpha300x140);
BENCHMARK(BM_Qt_PngAlpha300x140);

}  // namespace

// The library's main: parses the benchmark flags, such as the filter, and runs the registered
// benchmarks.
BENCHMARK_MAIN();
