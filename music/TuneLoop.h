// A repeating tune rendered once into a loop of samples.
//
// From its second pass on, a repeating tune sounds the same in every pass: the same events at
// the same frames, and the reverb and release tails of each pass's end ringing into the next
// pass's start. So the second pass, rendered once off the audio thread, can stand for all the
// passes after it.
#pragma once

#include <cstdint>
#include <optional>
#include <stop_token>

#include "music/MidiFile.h"
#include "music/MidiStream.h"
#include "music/SampleLoop.h"

namespace music {

// The frames, counted from when a stream starts playing the tune, at which its second and
// third passes begin.
struct PassFrames {
    std::uint64_t second = 0;
    std::uint64_t third = 0;
};

// Nothing for a tune that does not repeat (broken, silent, or taking no time).
std::optional<PassFrames> repeatingPassFrames(MidiBytes tune, int sampleRate);

// The longest pass rendered: a longer tune keeps playing live rather than take the memory
// (8 bytes a frame).
inline constexpr int longestLoopSeconds = 60;

// The second pass of `tune`, rendered by the synthesiser `settings` describe (its clock
// aside), as a loop that starts at that pass. Nothing when the tune does not repeat, its pass
// is too long, the synthesiser does not start, or `stop` is requested meanwhile.
std::optional<SampleLoop> renderSecondPass(MidiBytes tune, MidiStreamSettings settings,
                                           std::stop_token stop = {});

}  // namespace music
