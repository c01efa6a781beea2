// How long one card takes to compose, end to end (copy the template, decode it, test and
// decode the avatar, draw it stretched, write the texts), beside the time Qt's own readers need
// only to decode the same template and avatar. Every keystroke pays for one: the avatar file
// is read each time, and decoded again only when its bytes changed.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdio>

#include "assets/Assets.h"
#include "card/CardRenderer.h"
#include "card/CardTexts.h"
#include "card/OffscreenApplication.h"
#include "pictures/decoders/LoadPicture.h"

namespace {

// A photo-sized avatar: the heaviest picture a user is likely to pick.
constexpr int bigAvatarWidth = 4000;
constexpr int bigAvatarHeight = 3000;

QString bigAvatarPath;
QString otherBigAvatarPath;

// Smooth colours with some fine detail, so the encoder has real work and so has the decoder.
// `shade` makes photos of equal size with other bytes.
bool writeBigAvatar(const QString& path, int shade) {
    QImage photo(bigAvatarWidth, bigAvatarHeight, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x) {
            row[x] = qRgb((x * 255) / bigAvatarWidth, (y * 255) / bigAvatarHeight,
                          (((x ^ y) & 0x3F) * 4 + shade) & 0xFF);
        }
    }
    return photo.save(path, "JPEG", 90);
}

void renderCardWithAvatar(benchmark::State& state, const QString& avatarPath) {
    const card::CardRenderer renderer;
    for (auto _ : state) {
        const QImage card = renderer.render(0, card::sampleTexts(), avatarPath);
        benchmark::DoNotOptimize(card.constBits());
    }
}

void BM_RenderCardDefaultAvatar(benchmark::State& state) {
    renderCardWithAvatar(state, QString());
}
BENCHMARK(BM_RenderCardDefaultAvatar)->Unit(benchmark::kMicrosecond);

// A keystroke: the avatar is the same photo as at the last redraw.
void BM_RenderCardBigJpegAvatar(benchmark::State& state) {
    renderCardWithAvatar(state, bigAvatarPath);
}
BENCHMARK(BM_RenderCardBigJpegAvatar)->Unit(benchmark::kMillisecond);

// The first redraw after the avatar changed: two photos in turn, each decoded at every redraw.
void BM_RenderCardNewBigJpegAvatar(benchmark::State& state) {
    const card::CardRenderer renderer;
    const QString photos[] = {bigAvatarPath, otherBigAvatarPath};
    std::size_t next = 0;
    for (auto _ : state) {
        const QImage card = renderer.render(0, card::sampleTexts(), photos[next]);
        next ^= 1;
        benchmark::DoNotOptimize(card.constBits());
    }
}
BENCHMARK(BM_RenderCardNewBigJpegAvatar)->Unit(benchmark::kMillisecond);

// What a row of emoji and other scripts costs against the sample's rows, all in the card's
// face: each is split between the chain's fonts and laid out as one line.
card::CardTexts textsWithNickname(const QString& nickname) {
    card::CardTexts texts = card::sampleTexts();
    texts[0] = nickname;
    return texts;
}

void renderCardWithTexts(benchmark::State& state, const card::CardTexts& texts) {
    const card::CardRenderer renderer;
    for (auto _ : state) {
        const QImage card = renderer.render(0, texts, QString());
        benchmark::DoNotOptimize(card.constBits());
    }
}

void BM_RenderCardPlainNickname(benchmark::State& state) {
    renderCardWithTexts(state, textsWithNickname(QStringLiteral("小明同学Ming")));
}
BENCHMARK(BM_RenderCardPlainNickname)->Unit(benchmark::kMicrosecond);

void BM_RenderCardEmojiNickname(benchmark::State& state) {
    renderCardWithTexts(
        state, textsWithNickname(QStringLiteral("小明😀👍🏽🇨🇳👩\u200D🚀")));
}
BENCHMARK(BM_RenderCardEmojiNickname)->Unit(benchmark::kMicrosecond);

void BM_RenderCardArabicNickname(benchmark::State& state) {
    renderCardWithTexts(state, textsWithNickname(QStringLiteral("مرحبا بالعالم")));
}
BENCHMARK(BM_RenderCardArabicNickname)->Unit(benchmark::kMicrosecond);

QImage readWithQt(QIODevice& device) {
    QImageReader reader(&device);
    return reader.read();
}

// Qt decoding embedded GIF bytes, as our decoder does at every redraw.
void qtDecodeEmbedded(benchmark::State& state, assets::Bytes gif) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(gif.data()),
                                                     static_cast<qsizetype>(gif.size()));
    for (auto _ : state) {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        const QImage image = readWithQt(buffer);
        if (image.isNull()) {
            state.SkipWithError("Qt could not read the picture");
            break;
        }
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_QtDecodeTemplate(benchmark::State& state) {
    qtDecodeEmbedded(state, assets::templatePicture(1));
}
BENCHMARK(BM_QtDecodeTemplate)->Unit(benchmark::kMicrosecond);

void BM_QtDecodeDefaultAvatar(benchmark::State& state) {
    qtDecodeEmbedded(state, assets::defaultAvatar());
}
BENCHMARK(BM_QtDecodeDefaultAvatar)->Unit(benchmark::kMicrosecond);

void BM_QtDecodeBigJpegAvatar(benchmark::State& state) {
    for (auto _ : state) {
        QImageReader reader(bigAvatarPath);
        const QImage image = reader.read();
        if (image.isNull()) {
            state.SkipWithError("Qt could not read the avatar");
            break;
        }
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_QtDecodeBigJpegAvatar)->Unit(benchmark::kMillisecond);

// Our own decoders on the same inputs, to tell decoding from drawing in the redraw's time.
void BM_LoadPictureTemplate(benchmark::State& state) {
    for (auto _ : state) {
        const auto picture = pictures::loadPictureBytes(assets::templatePicture(1));
        benchmark::DoNotOptimize(picture);
    }
}
BENCHMARK(BM_LoadPictureTemplate)->Unit(benchmark::kMicrosecond);

void BM_LoadPictureBigJpegAvatar(benchmark::State& state) {
    const std::string path = bigAvatarPath.toStdString();
    for (auto _ : state) {
        const auto picture = pictures::loadPictureFile(path);
        benchmark::DoNotOptimize(picture);
    }
}
BENCHMARK(BM_LoadPictureBigJpegAvatar)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // As namecard-cli and the service start: the offscreen platform, no display.
    const auto app = card::startOffscreenApplication("render_bench");

    QTemporaryDir dir;
    bigAvatarPath = dir.filePath(QStringLiteral("avatar.jpg"));
    otherBigAvatarPath = dir.filePath(QStringLiteral("other-avatar.jpg"));
    if (!dir.isValid() || !writeBigAvatar(bigAvatarPath, 0) ||
        !writeBigAvatar(otherBigAvatarPath, 1)) {
        std::fprintf(stderr, "render_bench: cannot write the test avatar\n");
        return 1;
    }

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 2;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
