#include "music/TuneLoop.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "music/TickClock.h"
#include "music/TrackMerger.h"
#include "music/TunePlayer.h"

namespace music {

namespace {

// Frames rendered between two looks at the stop token.
constexpr std::uint64_t chunkFrames = 8192;

// Renders the stream's next `frames` frames into `left` and `right`. False when a stop is
// requested first.
bool renderFrames(MidiStream& stream, float* left, float* right, std::uint64_t frames,
                  const std::stop_token& stop) {
    for (std::uint64_t done = 0; done < frames;) {
        if (stop.stop_requested()) {
            return false;
        }
        const auto count = int(std::min(chunkFrames, frames - done));
        stream.render(left + done, right + done, count);
        done += std::uint64_t(count);
    }
    return true;
}

// Renders the stream's next `frames` frames and throws them away.
bool skipFrames(MidiStream& stream, std::uint64_t frames, const std::stop_token& stop) {
    std::vector<float> left(chunkFrames), right(chunkFrames);
    for (std::uint64_t done = 0; done < frames; done += chunkFrames) {
        if (!renderFrames(stream, left.data(), right.data(), std::min(chunkFrames, frames - done),
                          stop)) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Sends the tune's events as TunePlayer and MidiStream do, two passes of them, and notes the
// frame at which each pass's last event falls due: the next pass's tick 0.
std::optional<PassFrames> repeatingPassFrames(MidiBytes tune, int sampleRate) {
    std::optional<TrackMerger> merger = TrackMerger::read(tune);
    if (!merger || sampleRate <= 0) {
        return std::nullopt;
    }
    TickClock clock(std::uint32_t(sampleRate), std::uint32_t(merger->division()));
    std::uint64_t frame = 0;
    std::uint64_t passEnds[2] = {};
    for (std::uint64_t& passEnd : passEnds) {
        merger->rewind();
        std::uint64_t lastTick = 0;
        TimedMidiEvent timed;
        while (merger->next(timed)) {
            if (!toStreamEvent(timed.event)) {
                continue;
            }
            const auto delta = std::uint32_t(std::min<std::uint64_t>(
                timed.tick - lastTick, std::numeric_limits<std::uint32_t>::max()));
            const std::uint64_t wait = clock.framesUntilDue(delta);
            clock.advance(wait);
            clock.eventSent(delta);
            frame += wait;
            if (timed.event.kind == MidiTrackEvent::Kind::Tempo) {
                clock.setTempo(timed.event.tempo);
            }
            lastTick = timed.tick;
        }
        // As TunePlayer: a pass that takes no time does not repeat.
        if (lastTick == 0) {
            return std::nullopt;
        }
        passEnd = frame;
    }
    return PassFrames{passEnds[0], passEnds[1]};
}

std::optional<SampleLoop> renderSecondPass(MidiBytes tune, MidiStreamSettings settings,
                                           std::stop_token stop) {
    const std::optional<PassFrames> passes = repeatingPassFrames(tune, settings.sampleRate);
    if (!passes || passes->third <= passes->second ||
        passes->third - passes->second >
            std::uint64_t(longestLoopSeconds) * std::uint64_t(settings.sampleRate)) {
        return std::nullopt;
    }
    settings.clock = MidiClock::Manual;
    MidiStream stream(settings);
    TunePlayer player(stream);
    if (!player.loadTune(tune) || !player.playTune(true)) {
        return std::nullopt;
    }
    SampleLoop loop;
    loop.firstFrame = passes->second;
    loop.left.resize(passes->third - passes->second);
    loop.right.resize(loop.left.size());
    std::vector<float> nextLeft(crossfadeFrames), nextRight(crossfadeFrames);
    const bool rendered =
        skipFrames(stream, passes->second, stop) &&
        renderFrames(stream, loop.left.data(), loop.right.data(), loop.frames(), stop) &&
        renderFrames(stream, nextLeft.data(), nextRight.data(), crossfadeFrames, stop);
    player.stopTune();
    if (!rendered || loop.frames() < 2 * std::size_t(crossfadeFrames)) {
        return std::nullopt;
    }
    // The loop's end is followed by the third pass's start, fading into the second's.
    for (int i = 0; i < crossfadeFrames; ++i) {
        const float in = float(i) / crossfadeFrames;
        loop.left[i] = in * loop.left[i] + (1 - in) * nextLeft[i];
        loop.right[i] = in * loop.right[i] + (1 - in) * nextRight[i];
    }
    return loop;
}

}  // namespace music
