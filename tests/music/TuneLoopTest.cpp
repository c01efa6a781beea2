// The tune rendered once into a loop: where its passes begin, and what a listener hears when
// the loop plays in place of the synthesiser.
#include "music/TuneLoop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "assets/Assets.h"
#include "music/MidiSynth.h"
#include "music/TunePlayer.h"
#include "tests/music/SmfBuilder.h"

namespace {

using music::MidiStream;
using music::SampleLoop;
using musictest::midiFile;
using musictest::Track;

constexpr int sampleRate = 44100;

// The window's synthesiser, rendered offline.
music::MidiStreamSettings manual() {
    music::MidiStreamSettings settings;
    settings.clock = music::MidiClock::Manual;
    return settings;
}

// 3840 ticks at 857143 microseconds a quarter, 120 ticks a quarter: 27.428576 s, so
// 1209600.2016 frames a pass at 44.1 kHz; a pass begins at the first whole frame after.
TEST(TuneLoop, TheTunesPassesBeginWhereItsTempoMapPutsThem) {
    const std::optional<music::PassFrames> passes =
        music::repeatingPassFrames(assets::backgroundTune(), sampleRate);
    ASSERT_TRUE(passes);
    EXPECT_EQ(passes->second, 1209601u);
    EXPECT_EQ(passes->third, 2419201u);
}

struct NoLoopCase {
    const char* name;
    std::vector<std::uint8_t> tune;
};

TEST(TuneLoop, ATuneThatDoesNotRepeatOrIsTooLongGivesNoLoop) {
    Track slow;  // a minute and a quarter a pass: a quarter is a second, at 1 tick a quarter
    slow.tempo(0, 1000000).note(0, 0, 60, 100).note(75, 0, 60, 0).end();
    const std::vector<NoLoopCase> cases = {
        {"not a MIDI file", {'R', 'I', 'F', 'F'}},
        {"all at tick 0", midiFile(0, 120, {Track().note(0, 0, 60, 100).end()})},
        {"nothing to play", midiFile(0, 120, {Track().text(0, "words").end(480)})},
        {"a pass longer than a minute", midiFile(0, 1, {slow})},
    };
    for (const NoLoopCase& c : cases) {
        EXPECT_FALSE(music::renderSecondPass(c.tune, manual())) << c.name;
    }
    EXPECT_FALSE(music::repeatingPassFrames(cases[1].tune, sampleRate));
}

// Stereo samples rendered from a stream.
struct Sound {
    std::vector<float> left, right;
};

constexpr std::uint64_t deviceBlock = 8192;

// The tune played by the synthesiser, `frames` frames of it, in the audio device's blocks;
// `loopAt` (a multiple of deviceBlock) hands `loop` to the stream once that many frames have
// played.
Sound play(std::uint64_t frames, std::shared_ptr<const SampleLoop> loop = nullptr,
           std::uint64_t loopAt = 0) {
    MidiStream stream(manual());
    music::TunePlayer player(stream);
    EXPECT_TRUE(player.loadTune(assets::backgroundTune()));
    EXPECT_TRUE(player.playTune(true));
    Sound sound{std::vector<float>(frames), std::vector<float>(frames)};
    for (std::uint64_t done = 0; done < frames; done += deviceBlock) {
        if (loop && done >= loopAt) {
            EXPECT_TRUE(stream.playLoop(loop));
            loop = nullptr;
        }
        stream.render(sound.left.data() + done, sound.right.data() + done,
                      int(std::min(deviceBlock, frames - done)));
    }
    player.stopTune();
    return sound;
}

TEST(TuneLoop, StopsRenderingWhenAskedTo) {
    std::stop_source stop;
    stop.request_stop();
    EXPECT_FALSE(music::renderSecondPass(assets::backgroundTune(), manual(), stop.get_token()));
}

// The steepest step between two neighbouring samples of frames [from, to): a click is a step
// steeper than the music ever takes.
float steepestStep(const Sound& sound, std::uint64_t from, std::uint64_t to) {
    float steepest = 0;
    for (std::uint64_t i = from + 1; i < to; ++i) {
        steepest = std::max({steepest, std::abs(sound.left[i] - sound.left[i - 1]),
                             std::abs(sound.right[i] - sound.right[i - 1])});
    }
    return steepest;
}

float rms(const std::vector<float>& samples, std::uint64_t from, std::uint64_t count) {
    double sum = 0;
    for (std::uint64_t i = from; i < from + count; ++i) {
        sum += double(samples[i]) * samples[i];
    }
    return float(std::sqrt(sum / double(count)));
}

class TuneLoopSound : public ::testing::Test {
  protected:
    void SetUp() override {
        if (music::findGeneralMidiSoundFont().empty()) {
            GTEST_SKIP() << "no General MIDI SoundFont on this system";
        }
        std::optional<SampleLoop> rendered =
            music::renderSecondPass(assets::backgroundTune(), manual());
        ASSERT_TRUE(rendered);
        loop = std::make_shared<const SampleLoop>(std::move(*rendered));
    }

    std::shared_ptr<const SampleLoop> loop;
};

// The loop is the tune's second pass as the synthesiser plays it, the tails of the first pass
// ringing into its start; played end to start it goes on as the music does into its third
// pass: no click, no gap.
TEST_F(TuneLoopSound, IsTheSecondPassAndJoinsEndToStartAsTheMusicGoesOn) {
    const std::uint64_t second = 1209601, length = 1209600, third = second + length;
    ASSERT_EQ(loop->firstFrame, second);
    ASSERT_EQ(loop->frames(), length);
    const Sound heard = play(third + 4410);

    for (std::uint64_t i = music::crossfadeFrames; i < length; ++i) {
        ASSERT_EQ(loop->left[i], heard.left[second + i]) << "frame " << i;
        ASSERT_EQ(loop->right[i], heard.right[second + i]) << "frame " << i;
    }
    // Its end, then its start: the end of the second pass, then the start of the third.
    Sound joined;
    for (std::uint64_t i = length - 4410; i < length + 4410; ++i) {
        joined.left.push_back(loop->left[i % length]);
        joined.right.push_back(loop->right[i % length]);
    }
    EXPECT_NEAR(joined.left[4410], heard.left[third], 1e-6);
    EXPECT_NEAR(joined.right[4410], heard.right[third], 1e-6);
    EXPECT_LE(steepestStep(joined, 0, joined.left.size()), steepestStep(heard, 0, third));
    // Each 10 ms as loud as the music it stands for, to within 3 dB.
    for (std::uint64_t at = 0; at + 441 <= joined.left.size(); at += 441) {
        const std::uint64_t music = third - 4410 + at;
        EXPECT_NEAR(rms(joined.left, at, 441), rms(heard.left, music, 441),
                    0.3 * rms(heard.left, music, 441))
            << "at " << at;
    }
}

// Handed over during the second pass, the loop takes over where it is the same music as the
// synthesiser's: what is heard does not change by a sample, and from the third pass on it is
// the loop alone.
TEST_F(TuneLoopSound, TakesOverFromTheSynthesiserWithoutAJoin) {  // at 35 s
    const std::uint64_t frames = 60 * std::uint64_t(sampleRate), handOver = 188 * deviceBlock;
    const Sound heard = play(frames);
    const Sound looped = play(frames, loop, handOver);

    const std::uint64_t third = loop->firstFrame + loop->frames();
    for (std::uint64_t i = 0; i < third; ++i) {
        ASSERT_NEAR(looped.left[i], heard.left[i], 1e-6) << "frame " << i;
        ASSERT_NEAR(looped.right[i], heard.right[i], 1e-6) << "frame " << i;
    }
    for (std::uint64_t i = third; i < frames; ++i) {
        ASSERT_EQ(looped.left[i], loop->left[i - third]) << "frame " << i;
        ASSERT_EQ(looped.right[i], loop->right[i - third]) << "frame " << i;
    }
}

// A loop that comes late, when the synthesiser's effects have drifted from the loop's, fades
// in: no click where it takes over, and the loop alone after the fade.
TEST_F(TuneLoopSound, ThatComesLateFadesIn) {
    const std::uint64_t handOver = 312 * deviceBlock, frames = handOver + 22050;  // at 58 s
    const Sound looped = play(frames, loop, handOver);

    EXPECT_LE(steepestStep(looped, handOver - 8192, frames), steepestStep(looped, 0, handOver));
    for (std::uint64_t i = handOver + music::crossfadeFrames; i < frames; ++i) {
        const std::uint64_t at = (i - loop->firstFrame) % loop->frames();
        ASSERT_EQ(looped.left[i], loop->left[at]) << "frame " << i;
        ASSERT_EQ(looped.right[i], loop->right[at]) << "frame " << i;
    }
}

}  // namespace
