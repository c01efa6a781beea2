// Where ticks fall in frames: figures worked out by hand from tempo maps, the embedded tune's
// among them (120 ticks a quarter, 857143 microseconds a quarter from tick 0).
#include "music/TickClock.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct TempoChange {
    std::uint32_t tick;
    std::uint32_t tempo;
};

struct ClockCase {
    const char* name;
    std::uint32_t sampleRate;
    std::uint32_t division;
    std::vector<TempoChange> tempoMap;  // before the first change: 120 beats a minute
    std::uint32_t tick;
    std::uint64_t frame;  // at which an event at `tick` falls due
};

// Sends the tempo changes as a stream does, each as an event at its tick, and then an event
// at c.tick; the frame at which that one falls due.
std::uint64_t dueFrame(const ClockCase& c) {
    music::TickClock clock(c.sampleRate, c.division);
    std::uint64_t frame = 0;
    std::uint32_t previous = 0;
    const auto send = [&](std::uint32_t tick) {
        const std::uint64_t wait = clock.framesUntilDue(tick - previous);
        clock.advance(wait);
        clock.eventSent(tick - previous);
        frame += wait;
        previous = tick;
    };
    for (const TempoChange& change : c.tempoMap) {
        send(change.tick);
        clock.setTempo(change.tempo);
    }
    send(c.tick);
    return frame;
}

// One tick of the tune is 857143 * 44100 / (120 * 1e6) = 315.0000525 frames; an event falls
// due at the first whole frame at or after its time.
const std::vector<ClockCase> cases = {
    {"a quarter at the default 120 beats a minute: half a second", 44100, 120, {}, 120, 22050},
    {"the tune's first tick: 315.0000525", 44100, 120, {{0, 857143}}, 1, 316},
    {"a quarter of the tune: 37800.0063", 44100, 120, {{0, 857143}}, 120, 37801},
    {"a bar of the tune: 151200.0252", 44100, 120, {{0, 857143}}, 480, 151201},
    {"the tune's end, where it repeats: 1209600.2016", 44100, 120, {{0, 857143}}, 3840, 1209601},
    {"two passes: 2419200.4032", 44100, 120, {{0, 857143}}, 7680, 2419201},
    {"a thousand passes, with no rounding piled up: 1209600201.6",
     44100,
     120,
     {{0, 857143}},
     3840000,
     1209600202},
    {"the tune at 48 kHz: 1316571.648", 48000, 120, {{0, 857143}}, 3840, 1316572},
    {"half a second at the default tempo, then a quarter of the tune",
     44100,
     120,
     {{120, 857143}},
     240,
     22050 + 37801},
    // Tick 1 at 1.5 frames falls due at frame 2, half a frame (a third of a tick) late; at
    // 3 frames a tick the other two thirds take 2 frames, not 3.
    {"a tempo change keeps the part of the tick already played",
     1000,
     1,
     {{0, 1500}, {1, 3000}},
     2,
     4},
    // (2^32 - 1) * (2^24 - 1) * 44100 / 1e6 = 3177739706924689.0425: beyond 64 bits on the way.
    {"the longest delta at the slowest tempo",
     44100,
     1,
     {{0, 0xFFFFFF}},
     0xFFFFFFFF,
     3177739706924690},
};

TEST(TickClock, EventsFallDueAtTheFramesOfTheirTempoMap) {
    for (const ClockCase& c : cases) {
        EXPECT_EQ(dueFrame(c), c.frame) << c.name;
    }
}

TEST(TickClock, AnEventWhoseTimeHasPassedIsDueAtOnceAndTheTimeCountsTowardsTheNext) {
    music::TickClock clock(1000, 1, 1000);  // a tick a frame
    clock.advance(5);
    EXPECT_EQ(clock.framesUntilDue(3), 0u);
    clock.eventSent(3);
    EXPECT_EQ(clock.framesUntilDue(3), 1u);  // two of its three ticks have passed
    clock.countFromNow();
    EXPECT_EQ(clock.framesUntilDue(3), 3u);
}

TEST(TickClock, IgnoresADivisionOrTempoThatCannotBe) {
    music::TickClock clock(44100, 120, 857143);
    clock.setDivision(0);
    clock.setDivision(0x8000);
    clock.setTempo(0);
    EXPECT_EQ(clock.division(), 120u);
    EXPECT_EQ(clock.tempo(), 857143u);
    EXPECT_EQ(clock.framesUntilDue(120), 37801u);
}

}  // namespace
