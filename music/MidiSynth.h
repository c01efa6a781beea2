// The FluidSynth synthesiser behind MidiStream, and the system's General MIDI SoundFont.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "music/AudioOutput.h"
#include "music/MidiEventSink.h"

namespace music {

// The first General MIDI SoundFont found in the usual places of a Linux desktop; empty when
// there is none.
std::string findGeneralMidiSoundFont();

class MidiSynth final : public MidiEventSink {
  public:
    // Nothing when the SoundFont cannot be loaded or FluidSynth fails. An empty path looks for
    // the system's General MIDI SoundFont.
    static std::unique_ptr<MidiSynth> create(const std::string& soundFont, double gain,
                                             int sampleRate);
    ~MidiSynth() override;

    void shortMessage(std::uint32_t message, std::uint64_t frame) override;
    void allNotesOff() override;

    // Adds `frames` frames to the driver's buffers (effects mixed in when it has none for them).
    void process(int frames, int effectCount, float** effects, int outputCount, float** outputs);

    // Opens the desktop's audio output: the PulseAudio (or PipeWire) server when one answers,
    // else ALSA's default device through FluidSynth's driver. From then on it calls
    // `render(data, ...)` for every block from its own thread until stopAudio(). False when no
    // output opens.
    bool startAudio(RenderFunction render, void* data, AudioBlocks blocks);
    void stopAudio();
    // The output startAudio() opened (an empty driver when none).
    AudioOutputInfo audioOutput() const;

  private:
    struct Parts;
    explicit MidiSynth(std::unique_ptr<Parts> parts);
    std::unique_ptr<Parts> parts_;
};

}  // namespace music
