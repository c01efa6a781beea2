// Our MIDI output stream: queued buffers of timed events played through the FluidSynth
// software synthesiser with the system's General MIDI SoundFont.
//
// The stream times its events by counting audio frames, never by the wall clock: for each
// block of frames it first sends the events that fall due before the block's end, then the
// block is rendered. Who asks for the blocks sets the pace:
//   - MidiClock::AudioDevice: the desktop's audio output (PulseAudio when a server is
//     reachable, else ALSA) asks from its own thread; music plays as it is heard.
//   - MidiClock::Manual: the owner calls render() for samples it keeps (offline rendering), as
//     fast as it likes. The samples are those the audio device would have been given.
//
// A repeating tune sounds the same in every pass after its first, so its owner may render one
// such pass once and hand it over (playLoop()): from then on the stream plays those samples
// instead of synthesising them, which costs next to nothing.
//   - A stream made on a MidiEventSink has no synthesiser at all: the owner calls advance()
//     and the sink receives each message with the frame at which it fell due.
//
// Threads: every call but advance()/render() may come from any thread. A buffer that has
// played out is handed back on the thread that moves the clock (the audio thread, or the
// caller of advance()/render()), right after its last event, so the owner can refill and
// queue it again with no gap. Buffers handed back by stop() or close() go through the stream's
// own completion thread, never through the caller of stop(). The callback must not call
// close(). The stream never holds its lock while it runs the callback.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "music/AudioOutput.h"
#include "music/LoopCrossfade.h"
#include "music/MidiEventSink.h"
#include "music/MidiOutputStream.h"
#include "music/MidiStreamEvent.h"
#include "music/SampleLoop.h"
#include "music/TickClock.h"

namespace music {

class MidiSynth;

enum class MidiClock { AudioDevice, Manual };

struct MidiStreamSettings {
    std::string soundFont;  // empty: the system's General MIDI SoundFont
    MidiClock clock = MidiClock::AudioDevice;
    // The tune's five parts at FluidSynth's default gain (0.2) already peak at about 77% of
    // full scale with the TimGM6mb SoundFont; 0.5 and more clip hard. A touch above the default.
    double gain = 0.22;
    int sampleRate = 44100;
    // The audio device's blocks (MidiClock::AudioDevice). Background music needs no low
    // latency, and every block asked for wakes a thread of ours and one of the sound server's.
    // A PulseAudio (or PipeWire) server gets a buffer of periodCount blocks and asks for one or
    // more whole blocks at a time: 2048 frames (46 ms) and five of them (232 ms) make about 10
    // requests a second, 22 at most, where FluidSynth's own driver let the server ask every
    // 20 ms with two threads waking. (The server asks its sink for what the buffer holds beyond
    // two blocks, 139 ms, as the sink's latency.) ALSA's device gets the same periods. Events
    // keep their exact frames whatever the block size, as long as it is a multiple of
    // FluidSynth's own 64-frame block.
    int periodFrames = 2048;
    int periodCount = 5;
};

// What the audio device has made of a stream's settings: the output it opened, and the blocks
// it has asked the stream for since.
struct AudioDeviceUse {
    AudioOutputInfo output;
    std::uint64_t blocks = 0;
    int smallestBlock = 0;  // frames
    int largestBlock = 0;
};

class MidiStream final : public MidiOutputStream {
  public:
    explicit MidiStream(MidiStreamSettings settings = {});
    // A stream without synthesiser, played into `sink` by advance().
    MidiStream(MidiEventSink& sink, int sampleRate);
    ~MidiStream() override;

    MidiStream(const MidiStream&) = delete;
    MidiStream& operator=(const MidiStream&) = delete;

    bool open(DoneCallback done) override;
    bool setTimeDivision(int ticksPerQuarter) override;
    bool prepare(MidiBuffer& buffer) override;
    bool queue(MidiBuffer& buffer) override;
    bool restart() override;
    bool stop() override;
    bool reset() override;
    bool unprepare(MidiBuffer& buffer) override;
    void close() override;

    bool isOpen() const;

    // Manual clock and sink streams: moves the clock by `frames`, sending the events that
    // fall due meanwhile.
    void advance(std::uint32_t frames);
    // Manual clock: advance() and render the frames into `left` and `right`, which it
    // overwrites.
    bool render(float* left, float* right, int frames);

    // From the loop's first frame on, counted on the clock since the stream started playing,
    // its samples play in place of the synthesiser, and no more events are sent. False when
    // the loop is empty or the stream not open. stop() and close() drop it.
    bool playLoop(std::shared_ptr<const SampleLoop> loop);
    // Whether a loop was handed over (it may still wait for its time).
    bool hasLoop() const;

    // MidiClock::AudioDevice, while open: the output and the blocks asked for so far.
    AudioDeviceUse audioDeviceUse() const;

  private:
    static int renderAudio(void* self, int frames, int effectCount, float** effects,
                           int outputCount, float** outputs);

    void renderFrames(int frames, int effectCount, float** effects, int outputCount,
                      float** outputs);
    LoopStep nextFrames(int frames);
    void crossfadeIntoLoop(const LoopStep& next, float* left, float* right);
    void playFrames(std::uint32_t frames);
    MidiBuffer* sendDueEvents(std::uint32_t& frames);
    void moveClock(std::uint64_t frames);
    void handBackAllLocked();
    void runCompletionThread();

    const MidiStreamSettings settings_;
    MidiEventSink* const externalSink_ = nullptr;
    const int sampleRate_;

    std::unique_ptr<MidiSynth> synth_;
    MidiEventSink* sink_ = nullptr;

    mutable std::mutex mutex_;
    bool open_ = false;
    DoneCallback done_;
    std::deque<MidiBuffer*> queue_;
    std::size_t headOffset_ = 0;  // bytes of the head buffer already sent
    bool paused_ = true;

    TickClock clock_;
    std::uint64_t framePosition_ = 0;  // frames since open()
    std::uint64_t playingFrames_ = 0;  // frames since the stream started playing
    LoopCrossfade loopCrossfade_;

    AudioOutputInfo output_;
    // Written by the audio device's thread only.
    std::atomic<std::uint64_t> deviceBlocks_ = 0;
    std::atomic<int> smallestDeviceBlock_ = 0;
    std::atomic<int> largestDeviceBlock_ = 0;

    std::thread completionThread_;
    std::condition_variable completionWake_;
    std::deque<MidiBuffer*> handedBack_;
    bool completionQuit_ = false;
};

}  // namespace music
