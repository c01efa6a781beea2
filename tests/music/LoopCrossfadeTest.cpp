// The passage from the synthesiser into a loop: when each source plays, how runs are cut, and
// the weights of the fade.
#include "music/LoopCrossfade.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using music::crossfadeFrames;
using music::LoopCrossfade;
using music::LoopStep;

// A loop whose samples are their own index (left) and its negative (right).
std::shared_ptr<const music::SampleLoop> countingLoop(std::uint64_t firstFrame,
                                                      std::size_t frames) {
    auto loop = std::make_shared<music::SampleLoop>();
    // firstFrame is the playing frame that sample 0 stands for; the mix test below reads sample
    // (frame - loopStart) % length from it.
    loop->firstFrame = firstFrame;
    for (std::size_t i = 0; i < frames; ++i) {
        loop->left.push_back(float(i));
        loop->right.push_back(-float(i));
    }
    return loop;
}

constexpr std::uint64_t loopStart = 1000;
// Per the table, the fade may begin at fadeStart but not one frame earlier: the BeforeTheLoopsTime
// case asks at fadeStart - 1 and gets no loop.
constexpr std::uint64_t fadeStart = loopStart + crossfadeFrames;  // the loop's time

// A call to next(playingFrame, frames, toBoundary) after fadeAlreadyDone frames of fade, and the
// step it must return: the frames it covers, whether it carries the loop, and its fadeDone.
struct StepCase {
    const char* what;
    bool withLoop;
    std::uint64_t playingFrame;
    int frames;
    int toBoundary;
    int fadeAlreadyDone;  // frames of the fade played before this step
    int expectedFrames;
    bool expectedLoop;
    int expectedFadeDone;
};

class LoopStepTest : public ::testing::TestWithParam<StepCase> {};

TEST_P(LoopStepTest, SaysWhatTheNextFramesAreMadeOf) {
    const StepCase& c = GetParam();
    LoopCrossfade crossfade;
    if (c.withLoop) {
        crossfade.setLoop(countingLoop(loopStart, 5000));
    }
    std::uint64_t frame = c.playingFrame;
    // Plays the earlier part of the fade in runs of at most 64 frames, moving the frame on each
    // time, so the fade state is where the case says. For example, 128 frames done takes two runs
    // of 64.
    for (int done = 0; done < c.fadeAlreadyDone;) {
        const LoopStep step = crossfade.next(frame, c.fadeAlreadyDone - done, 64);
        ASSERT_TRUE(step.loop);
        done += step.frames;
        frame += std::uint64_t(step.frames);
    }
    const LoopStep step = crossfade.next(frame, c.frames, c.toBoundary);
    EXPECT_EQ(step.frames, c.expectedFrames);
    EXPECT_EQ(step.loop != nullptr, c.expectedLoop);
    if (c.expectedLoop) {
        // The step's loopFrame is the playing frame it was asked at.
        EXPECT_EQ(step.loopFrame, frame);
        EXPECT_EQ(step.fadeDone, c.expectedFadeDone);
        // loopAlone holds exactly when the fade is complete, that is when fadeDone equals
        // crossfadeFrames.
        EXPECT_EQ(step.loopAlone(), c.expectedFadeDone == crossfadeFrames);
    }
}

// In FadeRunsStopAtTheSynthesisersBlocks, 500 frames are asked with 64 to the boundary, so the
// step is cut to 64. In FadeStopsAtItsEnd, only 10 fade frames are left, so the step is cut to 10.
// Once the loop plays alone, the boundary no longer cuts, and all 500 frames come back.
INSTANTIATE_TEST_SUITE_P(
    Music, LoopStepTest,
    ::testing::Values(StepCase{"NoLoop", false, fadeStart, 500, 64, 0, 64, false, 0},
                      StepCase{"BeforeTheLoopsTime", true, fadeStart - 1, 500, 64, 0, 64, false, 0},
                      StepCase{"FadeStartsAtItsTime", true, fadeStart, 500, 40, 0, 40, true, 0},
                      StepCase{"FadeRunsStopAtTheSynthesisersBlocks", true, fadeStart, 500, 64, 128,
                               64, true, 128},
                      StepCase{"FadeStopsAtItsEnd", true, fadeStart, 500, 64, crossfadeFrames - 10,
                               10, true, crossfadeFrames - 10},
                      StepCase{"LoopAloneTakesEveryFrameAsked", true, fadeStart, 500, 64,
                               crossfadeFrames, 500, true, crossfadeFrames}),
    [](const ::testing::TestParamInfo<StepCase>& info) { return std::string(info.param.what); });

TEST(LoopCrossfade, ANewLoopFadesInAnew) {
    LoopCrossfade crossfade;
    EXPECT_FALSE(crossfade.hasLoop());
    crossfade.setLoop(countingLoop(loopStart, 5000));
    EXPECT_TRUE(crossfade.hasLoop());
    std::uint64_t frame = fadeStart;
    // Plays the whole fade so that the next step has the loop alone.
    for (int done = 0; done < crossfadeFrames;) {
        const LoopStep step = crossfade.next(frame, crossfadeFrames, 64);
        done += step.frames;
        frame += std::uint64_t(step.frames);
    }
    EXPECT_TRUE(crossfade.next(frame, 100, 64).loopAlone());
    // Setting a loop again, even one with the same content, starts the fade over at fadeDone 0.
    crossfade.setLoop(countingLoop(loopStart, 5000));
    const LoopStep again = crossfade.next(frame, 100, 64);
    EXPECT_FALSE(again.loopAlone());
    EXPECT_EQ(again.fadeDone, 0);
    // A null loop clears it, and next then returns steps without a loop.
    crossfade.setLoop(nullptr);
    EXPECT_FALSE(crossfade.hasLoop());
    EXPECT_FALSE(crossfade.next(frame, 100, 64).loop);
}

// Over the fade the synthesiser's weight falls from 1 as the loop's rises from 0: each sample
// is (1 - k / crossfadeFrames) * synthesiser + (k / crossfadeFrames) * loop, added to what the
// output held.
TEST(LoopCrossfade, MixWeighsTheSynthesiserDownAndTheLoopUp) {
    const auto loop = countingLoop(loopStart, 3000);
    // The last position makes the 300-frame run end exactly at the fade's end.
    for (const int fadeDone : {0, 1000, crossfadeFrames - 300}) {
        SCOPED_TRACE(fadeDone);
        const int frames = 300;
        // The step is built directly in the order frames, loop, loopFrame, fadeDone, with
        // loopFrame matched to the fade position.
        const LoopStep step{frames, loop, fadeStart + std::uint64_t(fadeDone), fadeDone};
        const std::vector<float> synthLeft(frames, 1.0f), synthRight(frames, 2.0f);
        // The left output starts at 0.5 to show that the mix adds to the output rather than
        // overwriting it.
        std::vector<float> left(frames, 0.5f), right(frames, 0.0f);
        LoopCrossfade::mix(step, synthLeft.data(), synthRight.data(), left.data(), right.data());
        for (int i = 0; i < frames; i += 37) {
            // The weight at sample i is (fadeDone + i) / crossfadeFrames; with fadeDone 1000 and i
            // 37, it is 1037 / crossfadeFrames.
            const float in = float(fadeDone + i) / crossfadeFrames;
            // Loop sample index: loopFrame + i - loopStart, wrapped at the loop's 3000 frames.
            const float loopSample = float((step.loopFrame + std::uint64_t(i) - loopStart) % 3000);
            EXPECT_FLOAT_EQ(left[std::size_t(i)], 0.5f + (1 - in) * 1.0f + in * loopSample) << i;
            // Right: the synthesiser's 2.0 fading out, minus the loop's sample, since the right
            // channel holds -index.
            EXPECT_FLOAT_EQ(right[std::size_t(i)], (1 - in) * 2.0f - in * loopSample) << i;
        }
    }
}

}  // namespace
