// What namecard-cli batch costs per card, beside what one card costs on its own: rendered,
// encoded and written to its file on one thread, which waits for the disk for each card as
// render does, where a batch waits once for all its cards. Run it with TMPDIR on a real disk:
// a tmpfs costs nothing to sync. Batch should add little to that with one job
// (nothing is started again for each card) and come close to twice the cards per second with
// two jobs on two cores. Each batch is 1,000 cards, with the default avatar or a 1920 x 1080
// JPEG avatar, to BMP or to PNG.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <cstdio>

#include "card/CardTexts.h"
#include "card/OffscreenApplication.h"
#include "cli/BatchRunner.h"
#include "cli/BatchTable.h"
#include "cli/CardJob.h"

namespace {

constexpr int batchCards = 1000;

QString folder;
QString photoAvatar;

enum class Avatar { Default, Photo };

// The whole process's processor time, all threads: unlike the wall clock, what other programs
// on the machine take does not count, and unlike the benchmark's CPU time, the workers do.
double processSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void countProcessTime(benchmark::State& state, double start, double cards) {
    state.counters["cpu_ms_per_card"] = (processSeconds() - start) * 1000 / cards;
}

QString avatarPath(Avatar avatar) {
    return avatar == Avatar::Photo ? photoAvatar : QString();
}

// A photo-like picture with fine detail, so that decoding it is real work.
bool writePhoto(const QString& path) {
    QImage photo(1920, 1080, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x) {
            row[x] = qRgb(x * 255 / photo.width(), y * 255 / photo.height(), ((x ^ y) & 0x3F) * 4);
        }
    }
    return photo.save(path, "JPEG", 90);
}

cli::CardRequest sampleCard(Avatar avatar) {
    cli::CardRequest request;
    request.texts = card::sampleTexts();
    request.avatarPath = avatarPath(avatar);
    return request;
}

// The rows batch reads from a table of `batchCards` members, each with its own nickname.
std::vector<cli::BatchRow> batchRows(Avatar avatar, cli::ImageFormat format) {
    QByteArray csv = "nickname,forum,title,qq,signature,avatar\n";
    const card::CardTexts& texts = card::sampleTexts();
    for (int i = 0; i < batchCards; ++i) {
        csv += QStringLiteral("会员%1,%2,%3,%4,%5,%6\n")
                   .arg(i)
                   .arg(texts[1], texts[2], texts[3], texts[4], avatarPath(avatar))
                   .toUtf8();
    }
    const cli::BatchSettings settings{folder, folder + QStringLiteral("/batch"), format, false};
    QString error;
    const auto rows = cli::readBatchTable(csv, settings, error);
    QDir().mkpath(settings.outputFolder);
    return rows.value_or(std::vector<cli::BatchRow>());
}

// One card on its own: render, encode, write, as render does after starting.
void oneCard(benchmark::State& state, Avatar avatar, cli::ImageFormat format) {
    const card::CardRenderer renderer;
    const cli::CardRequest request = sampleCard(avatar);
    const QString output = folder + QStringLiteral("/one.") + cli::formatName(format);
    const double start = processSeconds();
    for (auto _ : state) {
        const cli::CardBytes card = cli::makeCard(renderer, request, format);
        if (!card.error.isEmpty() || cli::writeOutput(output, card.bytes)) {
            state.SkipWithError("the card was not written");
            break;
        }
    }
    countProcessTime(state, start, double(state.iterations()));
    state.SetItemsProcessed(state.iterations());
}

// batchCards rows with `jobs` threads (the benchmark's argument).
void batch(benchmark::State& state, Avatar avatar, cli::ImageFormat format) {
    const std::vector<cli::BatchRow> rows = batchRows(avatar, format);
    if (rows.size() != static_cast<size_t>(batchCards)) {
        state.SkipWithError("the table was not read");
        return;
    }
    const card::CardRenderer renderer;
    const int jobs = static_cast<int>(state.range(0));
    size_t failed = 0;
    const double start = processSeconds();
    for (auto _ : state) {
        const std::vector<QString> errors = cli::runBatchRows(
            renderer, rows, jobs,
            [&](size_t, const QString& error) { failed += error.isEmpty() ? 0 : 1; });
        failed += cli::syncWrittenCards(rows, errors) ? rows.size() : 0;
    }
    countProcessTime(state, start, double(state.iterations()) * batchCards);
    if (failed > 0) {
        state.SkipWithError("some cards were not written");
    }
    state.SetItemsProcessed(state.iterations() * batchCards);
}

// Every avatar with every format: alone, then in a batch of batchCards with one and two jobs
// (one run of 1,000 cards is long enough to measure).
void registerBenchmarks() {
    const std::pair<const char*, Avatar> avatars[] = {{"default_avatar", Avatar::Default},
                                                      {"photo_avatar", Avatar::Photo}};
    const std::pair<const char*, cli::ImageFormat> formats[] = {{"bmp", cli::ImageFormat::Bmp},
                                                                {"png", cli::ImageFormat::Png}};
    for (const auto& [avatarName, avatar] : avatars) {
        for (const auto& [formatName, format] : formats) {
            const std::string name = std::string(avatarName) + "_" + formatName;
            benchmark::RegisterBenchmark(("oneCard/" + name).c_str(), oneCard, avatar, format)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
            benchmark::RegisterBenchmark(("batch/" + name).c_str(), batch, avatar, format)
                ->ArgName("jobs")
                ->Arg(1)
                ->Arg(2)
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    // As namecard-cli starts: the offscreen platform, no display.
    const auto app = card::startOffscreenApplication("batch_bench");

    QTemporaryDir dir;
    folder = dir.path();
    photoAvatar = dir.filePath(QStringLiteral("photo.jpg"));
    if (!dir.isValid() || !writePhoto(photoAvatar)) {
        std::fprintf(stderr, "batch_bench: cannot write the test avatar\n");
        return 1;
    }

    registerBenchmarks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 2;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
