/*
 * Converts between MIDI ticks and audio frames with exact integer arithmetic: one tick is tempo ×
 * sampleRate units and one frame is division × 1000000 units, and fraction_ keeps the units short
 * of a whole tick. E.g. tempo 500000, rate 44100, division 480: a tick is 45.9375 frames.
 */
#include "music/TickClock.h"

namespace music {

namespace {

// Ticks times units per tick outgrow 64 bits for long deltas at slow tempos and high rates.
using Wide = unsigned __int128;

}  // namespace

TickClock::TickClock(std::uint32_t sampleRate, std::uint32_t division, std::uint32_t tempo)
    : sampleRate_(sampleRate == 0 ? 1 : sampleRate),
      division_(division == 0 ? defaultDivision : division),
      tempo_(tempo == 0 ? defaultTempo : tempo) {}

std::uint64_t TickClock::unitsPerTick() const {
    return std::uint64_t(tempo_) * sampleRate_;
}

std::uint64_t TickClock::unitsPerFrame() const {
    return std::uint64_t(division_) * 1000000;
}

std::uint64_t TickClock::framesUntilDue(std::uint32_t delta) const {
    if (ticks_ >= delta) {
        return 0;
    }
    // With ticks_ and fraction_ at 0, delta 1 in that example gives 22050000000 units, rounded up
    // to 46 frames, so an event never fires early.
    const Wide units = Wide(delta - ticks_) * unitsPerTick() - fraction_;
    return std::uint64_t((units + unitsPerFrame() - 1) / unitsPerFrame());
}

void TickClock::advance(std::uint64_t frames) {
    const Wide units = Wide(frames) * unitsPerFrame() + fraction_;
    ticks_ += std::uint64_t(units / unitsPerTick());
    fraction_ = std::uint64_t(units % unitsPerTick());
}

void TickClock::eventSent(std::uint32_t delta) {
    // Ticks past the sent event count toward the next one; clamped at 0.
    ticks_ = ticks_ > delta ? ticks_ - delta : 0;
}

void TickClock::countFromNow() {
    ticks_ = 0;
    fraction_ = 0;
}

void TickClock::setDivision(std::uint32_t ticksPerQuarter) {
    // Values outside 1..0x7FFF are ignored and the old division stays.
    if (ticksPerQuarter > 0 && ticksPerQuarter <= 0x7FFF) {
        division_ = ticksPerQuarter;
    }
}

void TickClock::setTempo(std::uint32_t microsecondsPerQuarter) {
    if (microsecondsPerQuarter == 0) {
        return;
    }
    // fraction / (old tempo * rate) of a tick, kept: the rate cancels out.
    fraction_ = std::uint64_t(Wide(fraction_) * microsecondsPerQuarter / tempo_);
    tempo_ = microsecondsPerQuarter;
}

}  // namespace music
