// MidiStream on a real sound server: a PulseAudio server of the test's own with a null sink.
// The server asks for the blocks the settings give and holds the buffer they give, and the
// music reaches the server's sink.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "music/MidiStream.h"
#include "music/MidiStreamEvent.h"
#include "music/MidiSynth.h"
#include "tests/music/PulseServer.h"

namespace {

using music::AudioDeviceUse;
using music::MidiBuffer;
using music::MidiStream;
using music::MidiStreamSettings;

constexpr int sampleRate = 44100;

// Polls `condition` every 10 ms for at most `seconds`.
bool waitFor(const std::function<bool()>& condition, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// parec recording the null sink's monitor: what the server plays, as 32-bit float stereo.
class Recorder {
  public:
    bool start() {
        int ends[2];
        if (pipe(ends) != 0) {
            return false;
        }
        pid_ = fork();
        if (pid_ == 0) {
            dup2(ends[1], 1);
            close(ends[0]);
            close(ends[1]);
            execlp("parec", "parec", "--device=null.monitor", "--raw", "--format=float32le",
                   "--rate=44100", "--channels=2", "--latency-msec=50",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ends[1]);
        out_ = ends[0];
        return pid_ > 0;
    }
    ~Recorder() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) {
            close(out_);
        }
    }
    // Whole samples read into `samples`; 0 once parec has ended.
    std::size_t read(std::vector<float>& samples) {
        auto* bytes = reinterpret_cast<char*>(samples.data());
        std::size_t got = 0;
        do {
            const ssize_t n = ::read(out_, bytes + got, samples.size() * sizeof(float) - got);
            if (n <= 0) {
                return got / sizeof(float);
            }
            got += std::size_t(n);
        } while (got % sizeof(float) != 0);
        return got / sizeof(float);
    }

  private:
    pid_t pid_ = -1;
    int out_ = -1;
};

class SoundServer : public ::testing::Test {
  protected:
    void SetUp() override {
        if (music::findGeneralMidiSoundFont().empty()) {
            GTEST_SKIP() << "no General MIDI SoundFont on this system";
        }
        ASSERT_TRUE(server.ready()) << "no PulseAudio server (scripts/install-deps --tests "
                                       "installs it); it said:\n"
                                    << server.log();
    }

    musictest::PulseServer server;
};

TEST_F(SoundServer, AsksForBlocksOfTheSizeSetAndHoldsTheBufferSet) {
    struct Blocks {
        int frames;
        int count;
    };
    for (const Blocks blocks : {Blocks{1024, 6}, Blocks{4096, 3}}) {
        SCOPED_TRACE(testing::Message() << blocks.count << " blocks of " << blocks.frames);
        MidiStreamSettings settings;
        settings.periodFrames = blocks.frames;
        settings.periodCount = blocks.count;
        MidiStream stream(settings);
        ASSERT_TRUE(stream.open([](MidiBuffer&) {}));
        // A paused stream plays silence: the server asks all the same. The first request
        // fills the buffer; three more come as it plays.
        const auto asked = [&] {
            return stream.audioDeviceUse().blocks >= std::uint64_t(blocks.count + 3);
        };
        ASSERT_TRUE(waitFor(asked, 20)) << stream.audioDeviceUse().blocks << " blocks asked for";
        const AudioDeviceUse use = stream.audioDeviceUse();
        EXPECT_STREQ(use.output.driver, "pulseaudio");
        EXPECT_EQ(use.output.blockFrames, blocks.frames);
        // What the server granted: a buffer of `count` blocks, asking for one at a time.
        EXPECT_EQ(use.output.bufferFrames, blocks.frames * blocks.count);
        EXPECT_EQ(use.output.requestFrames, blocks.frames);
        EXPECT_EQ(use.smallestBlock, blocks.frames);
        EXPECT_EQ(use.largestBlock, blocks.frames);
        stream.close();
        EXPECT_STREQ(stream.audioDeviceUse().output.driver, "");
    }
}

// Background music has no use for low latency, and every request wakes a thread: the window's
// settings ask for 46 ms blocks, with a buffer between a tenth and a quarter of a second.
TEST_F(SoundServer, TheWindowsMusicIsFedInLargeBlocksWithABufferOfAQuarterSecondAtMost) {
    const MidiStreamSettings settings;
    MidiStream stream(settings);
    ASSERT_TRUE(stream.open([](MidiBuffer&) {}));
    ASSERT_TRUE(waitFor([&] { return stream.audioDeviceUse().blocks > 0; }, 20));
    const AudioDeviceUse use = stream.audioDeviceUse();
    EXPECT_GE(use.output.requestFrames, 2048);
    EXPECT_GE(use.output.bufferFrames, sampleRate / 10);
    EXPECT_LE(use.output.bufferFrames, sampleRate / 4);
    EXPECT_EQ(use.largestBlock, settings.periodFrames);
}

// A piano note queued on the stream is heard on the server's sink: recorded from its monitor.
TEST_F(SoundServer, ANoteReachesTheServersSink) {
    MidiStream stream;
    ASSERT_TRUE(stream.open([](MidiBuffer&) {}));
    std::vector<std::uint8_t> memory(1024);
    MidiBuffer events{memory.data(), 1024};
    std::uint32_t at = 0;
    for (const auto& [delta, event] : {std::pair{0u, music::shortMessageEvent(0xC0, 0, 0)},
                                       std::pair{0u, music::shortMessageEvent(0x90, 60, 110)},
                                       std::pair{480u, music::shortMessageEvent(0x90, 60, 0)}}) {
        music::writeMidiStreamEvent(memory.data() + at, {delta, 0, event});
        at += music::midiStreamEventBytes;
    }
    events.bytesRecorded = at;
    ASSERT_TRUE(stream.setTimeDivision(120));
    ASSERT_TRUE(stream.prepare(events));
    ASSERT_TRUE(stream.queue(events));

    // The recording starts first, then the note: at most four seconds are read.
    Recorder recorder;
    ASSERT_TRUE(recorder.start());
    ASSERT_TRUE(stream.restart());
    float loudest = 0;
    std::vector<float> samples(4096);
    for (std::size_t read = 0; read < 4 * sampleRate * 2 && loudest < 0.02f;) {
        const std::size_t got = recorder.read(samples);
        if (got == 0) {
            break;
        }
        for (std::size_t i = 0; i < got; ++i) {
            loudest = std::max(loudest, std::abs(samples[i]));
        }
        read += got;
    }
    EXPECT_GT(loudest, 0.02f) << "the server's sink heard nothing";
}

}  // namespace
