// Where the ticks of a MIDI stream fall in audio frames.
//
// The events of a stream are timed by deltas: ticks since the previous event. The clock counts
// the time since that event, exactly: in units of 1 / (tempo * sampleRate) of a tick, so that a
// frame is division * 1e6 units and a tick tempo * sampleRate units, whatever the tempo. No
// rounding error piles up over a long tune; the only rounding is that an event falls due at
// the first whole frame at or after its time.
#pragma once

#include <cstdint>

#include "music/MidiStreamEvent.h"

namespace music {

class TickClock {
  public:
    // A stream's division until it is told its own.
    static constexpr std::uint32_t defaultDivision = 96;

    explicit TickClock(std::uint32_t sampleRate, std::uint32_t division = defaultDivision,
                       std::uint32_t tempo = defaultTempo);

    std::uint32_t division() const { return division_; }
    std::uint32_t tempo() const { return tempo_; }

    // Whole frames from now until the event `delta` ticks after the previous one falls due;
    // 0 when its time has already come.
    std::uint64_t framesUntilDue(std::uint32_t delta) const;
    void advance(std::uint64_t frames);
    // The event `delta` ticks after the previous one was sent: the deltas now count from it.
    // Time already past it counts towards the next event.
    void eventSent(std::uint32_t delta);
    // Nothing was there to play: the next delta counts from now.
    void countFromNow();

    // Ticks per quarter note (1 to 0x7FFF); other values are ignored.
    void setDivision(std::uint32_t ticksPerQuarter);
    // Microseconds per quarter note, from now on; 0 is ignored. The part of a tick already
    // played stays the same part of it at the new tempo.
    void setTempo(std::uint32_t microsecondsPerQuarter);

  private:
    std::uint64_t unitsPerTick() const;
    std::uint64_t unitsPerFrame() const;

    std::uint32_t sampleRate_;
    std::uint32_t division_;
    std::uint32_t tempo_;
    std::uint64_t ticks_ = 0;     // whole ticks since the previous event
    std::uint64_t fraction_ = 0;  // units of the tick in progress
};

}  // namespace music
