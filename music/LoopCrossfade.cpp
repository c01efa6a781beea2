/*
 * Decides, run by run, whether the synthesiser plays alone, fades into the loop or leaves the loop
 * alone, and blends the fade. fadeDone_ is the only progress kept between calls to next(): it
 * grows by each fading run until it equals crossfadeFrames. setLoop() resets it. mix() reads the
 * loop in fixed chunks and weights the two sources linearly by their place in the fade.
 */
#include "music/LoopCrossfade.h"

#include <algorithm>

namespace music {

void LoopCrossfade::setLoop(std::shared_ptr<const SampleLoop> loop) {
    loop_ = std::move(loop);
    // A new loop, or none, always fades in from the start again.
    fadeDone_ = 0;
}

LoopStep LoopCrossfade::next(std::uint64_t playingFrame, int frames, int toBoundary) {
    // The loop's first samples lead from what follows its end into its start; it takes over
    // after them.
    if (!loop_ || playingFrame < loop_->firstFrame + crossfadeFrames) {
        // Until the loop's time comes, runs stop at the synthesiser's block boundary.
        return {std::min(frames, toBoundary), nullptr, 0, 0};
    }
    if (fadeDone_ < crossfadeFrames) {
        const LoopStep step{std::min({frames, toBoundary, crossfadeFrames - fadeDone_}), loop_,
                            playingFrame, fadeDone_};
        fadeDone_ += step.frames;
        return step;
    }
    // The fade is over: the run takes every frame asked for, and fadeDone equal to crossfadeFrames
    // marks the loop as alone.
    return {frames, loop_, playingFrame, crossfadeFrames};
}

void LoopCrossfade::mix(const LoopStep& step, const float* synthLeft, const float* synthRight,
                        float* left, float* right) {
    constexpr int chunkFrames = 256;
    for (int done = 0; done < step.frames; done += chunkFrames) {
        const int count = std::min(chunkFrames, step.frames - done);
        // Fixed stack chunks bound memory for runs of any length.
        float loopLeft[chunkFrames] = {}, loopRight[chunkFrames] = {};
        step.loop->mixInto(step.loopFrame + std::uint64_t(done), std::size_t(count), loopLeft,
                           loopRight);
        for (int i = 0; i < count; ++i) {
            const int at = done + i;
            // The loop's weight rises by 1/crossfadeFrames each frame, from 0 at the fade's first
            // frame, and stays below 1.
            const float in = float(step.fadeDone + at) / crossfadeFrames;
            left[at] += (1 - in) * synthLeft[at] + in * loopLeft[i];
            right[at] += (1 - in) * synthRight[at] + in * loopRight[i];
        }
    }
}

}  // namespace music
