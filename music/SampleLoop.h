// The samples of one pass of a repeating tune, played over and over in place of the
// synthesiser: the same music for a fraction of the work.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace music {

// The synthesiser's reverb and chorus are modulated, so two renderings of the same music
// differ in their effects: joined end to start they would click. Wherever the music passes
// from one rendering to another (the loop's end to its start, the synthesiser to the loop) the
// two are crossfaded over this many frames (46 ms at 44.1 kHz).
inline constexpr int crossfadeFrames = 2048;

struct SampleLoop {
    // The frame of a stream's clock, counted from when the stream started playing, that the
    // first sample stands for: clock frame f plays sample (f - firstFrame) mod frames(). The
    // first crossfadeFrames samples lead from what follows the pass in the music (the start of
    // the next pass) into the loop's own, so they follow the loop's end seamlessly.
    std::uint64_t firstFrame = 0;
    std::vector<float> left;
    std::vector<float> right;

    std::size_t frames() const { return left.size(); }

    // Adds the samples of the clock's frames [frame, frame + count) to `left` and `right`.
    // `frame` must not lie before firstFrame, and the loop must not be empty.
    void mixInto(std::uint64_t frame, std::size_t count, float* leftOut, float* rightOut) const {
        std::size_t at = std::size_t((frame - firstFrame) % frames());
        while (count > 0) {
            const std::size_t run = std::min(count, frames() - at);
            for (std::size_t i = 0; i < run; ++i) {
                leftOut[i] += left[at + i];
                rightOut[i] += right[at + i];
            }
            leftOut += run;
            rightOut += run;
            count -= run;
            at = 0;
        }
    }
};

}  // namespace music
