// What one card costs the service, without HTTP: render plus BMP, plus the fast PNG, plus the
// small PNG, each on one thread, and render plus fast PNG on every core at once (the rate
// that the HTTP server is held against), and the reading of a request (query and cache tag).
#include <benchmark/benchmark.h>

#include <QImage>
#include <QThread>

#include "card/CardRenderer.h"
#include "card/CardTexts.h"
#include "card/OffscreenApplication.h"
#include "pictures/BmpExport.h"
#include "pictures/PngExport.h"
#include "server/request/CardQuery.h"
#include "server/request/EntityTag.h"

namespace {

const card::CardRenderer* renderer = nullptr;

// The fields of a forum member's card, different at every call so that nothing is reused.
card::CardTexts memberTexts(long number) {
    return {QStringLiteral("会员%1").arg(number), QStringLiteral("天涯社区"),
            QStringLiteral("版主"), QStringLiteral("10001"), QStringLiteral("你好，世界")};
}

template <class Encode>
void renderAndEncode(benchmark::State& state, Encode encode) {
    long number = state.thread_index() * 1'000'000;
    for (auto _ : state) {
        const QImage card = renderer->render(0, memberTexts(number++), QString());
        const QByteArray file = encode(card);
        benchmark::DoNotOptimize(file.constData());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_CardBmp(benchmark::State& state) {
    renderAndEncode(state, [](const QImage& card) { return pictures::surfaceToBmp(card); });
}
BENCHMARK(BM_CardBmp)->Unit(benchmark::kMicrosecond);

void BM_CardPngFast(benchmark::State& state) {
    renderAndEncode(state, [](const QImage& card) {
        return pictures::surfaceToPng(card, pictures::PngEncoding::Fast);
    });
}
BENCHMARK(BM_CardPngFast)->Unit(benchmark::kMicrosecond);

void BM_CardPngSmall(benchmark::State& state) {
    renderAndEncode(state, [](const QImage& card) {
        return pictures::surfaceToPng(card, pictures::PngEncoding::Small);
    });
}
BENCHMARK(BM_CardPngSmall)->Unit(benchmark::kMillisecond);

// The server's workers: one per core, as namecard-server starts by default.
BENCHMARK(BM_CardPngFast)
    ->Name("BM_CardPngFastEveryCore")
    ->Threads(QThread::idealThreadCount())
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

void BM_ReadQueryAndTag(benchmark::State& state) {
    const std::string query =
        "nickname=%E5%B0%8F%E6%98%8E&forum=%E5%A4%A9%E6%B6%AF&title=admin&qq=10001"
        "&signature=hello+world&template=2";
    for (auto _ : state) {
        const server::ParsedCard card = server::parseCardQuery(query);
        const std::string tag =
            server::cardEntityTag(card.fields, server::CardFormat::Png, "default", "1.0");
        benchmark::DoNotOptimize(tag.data());
    }
}
BENCHMARK(BM_ReadQueryAndTag)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // As namecard-server starts: the offscreen platform, no display.
    const auto app = card::startOffscreenApplication("server_bench");
    const card::CardRenderer cardRenderer;
    renderer = &cardRenderer;

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 2;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
