// The music played through the desktop's PulseAudio server (or PipeWire's, which speaks its
// protocol), in blocks of our own size.
//
// FluidSynth's own PulseAudio driver writes blocks of any size but leaves the server to choose
// how often it asks for more: every 20 ms, so two threads of the client library (its main loop
// and the driver's writer) wake 50 times a second each, whatever the music. Here the stream
// asks the server for whole blocks (its least request is one block), and each block is
// rendered in the client library's own thread when the server asks for it: one thread of ours
// wakes once a block.
#pragma once

#include <memory>

#include "music/AudioOutput.h"

namespace music {

class PulseOutput {
  public:
    // Connects to the server (never starting one) and plays `blocks.periodFrames` frames at a
    // time, with a buffer of `blocks.periodCount` blocks on the server; `render(data, ...)` is
    // called for every block from the output's own thread until the output is destroyed.
    // Nothing when no server answers or it refuses the stream.
    static std::unique_ptr<PulseOutput> open(int sampleRate, AudioBlocks blocks,
                                             RenderFunction render, void* data);
    // Stops at once; no render call runs when it returns.
    ~PulseOutput();

    PulseOutput(const PulseOutput&) = delete;
    PulseOutput& operator=(const PulseOutput&) = delete;

    AudioOutputInfo info() const;

  private:
    struct Parts;
    explicit PulseOutput(std::unique_ptr<Parts> parts);
    std::unique_ptr<Parts> parts_;
};

}  // namespace music
