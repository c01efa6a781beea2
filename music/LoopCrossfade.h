// The passage from the synthesiser into a loop of its own samples: once the loop's time has
// come, the synthesiser fades out as the loop fades in over crossfadeFrames, and from then on
// the loop plays alone. It decides what each run of frames is made of and mixes the fade; the
// stream renders the synthesiser and moves the clock.
#pragma once

#include <cstdint>
#include <memory>

#include "music/SampleLoop.h"

namespace music {

// What a run of frames is made of.
struct LoopStep {
    int frames = 0;
    std::shared_ptr<const SampleLoop> loop;  // none: the synthesiser alone
    std::uint64_t loopFrame = 0;             // the clock frame the run starts at
    int fadeDone = 0;                        // frames of the crossfade into the loop before the run

    // The loop plays alone: no synthesiser, no events.
    bool loopAlone() const { return loop && fadeDone == crossfadeFrames; }
};

class LoopCrossfade {
  public:
    // Hands over a loop (none: the synthesiser alone); its fade starts when its time comes.
    void setLoop(std::shared_ptr<const SampleLoop> loop);
    bool hasLoop() const { return loop_ != nullptr; }

    // What the next frames, at most `frames` of them from the clock's frame `playingFrame` on
    // (counted since the stream started playing), are made of, and moves the fade along by
    // them. While the synthesiser plays, alone or fading, a run stops at `toBoundary` frames,
    // where the synthesiser's next block begins.
    LoopStep next(std::uint64_t playingFrame, int frames, int toBoundary);

    // Adds a run of the fade to `left` and `right`: the synthesiser's samples fading out, the
    // loop's fading in.
    static void mix(const LoopStep& step, const float* synthLeft, const float* synthRight,
                    float* left, float* right);

  private:
    std::shared_ptr<const SampleLoop> loop_;
    int fadeDone_ = 0;
};

}  // namespace music
