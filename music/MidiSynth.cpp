/*
 * Creates a FluidSynth synthesiser loaded with a SoundFont, turns packed short MIDI messages into
 * calls on it, renders blocks of samples, and opens an audio output that calls back for those
 * blocks. The output is PulseOutput when a PulseAudio server's socket exists and it accepts the
 * stream, else FluidSynth's own ALSA driver. Parts owns every library handle, so the failed steps
 * of create() and startAudio() leave nothing behind. Both outputs call the same render function
 * with the caller's data pointer, from their own thread, until stopAudio() or destruction.
 */
#include "music/MidiSynth.h"

#include <alsa/asoundlib.h>
#include <fluidsynth.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>

#include "music/PulseOutput.h"

namespace music {

namespace {

// Only a regular file counts: a stat failure, a directory or a device all give false.
bool isFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// A PulseAudio (or PipeWire's PulseAudio) server answers on this socket; trying the driver
// without one would wait for a server that never comes.
bool pulseServerReachable() {
    // A non-empty PULSE_SERVER is taken as reachable without being probed; if the server is not
    // there, PulseOutput::open fails and startAudio falls back to ALSA.
    if (const char* server = std::getenv("PULSE_SERVER"); server != nullptr && *server != 0) {
        return true;
    }
    // An unset or empty XDG_RUNTIME_DIR falls back to /run/user/<uid>, e.g.
    // /run/user/1000/pulse/native for uid 1000.
    std::string runtime;
    if (const char* dir = std::getenv("XDG_RUNTIME_DIR"); dir != nullptr && *dir != 0) {
        runtime = dir;
    } else {
        runtime = "/run/user/" + std::to_string(getuid());
    }
    struct stat info {};
    // Only a socket at that path counts; a leftover file of another kind does not.
    return stat((runtime + "/pulse/native").c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

// Matches the variadic signature ALSA's error handler needs and drops every message.
extern "C" void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// The program shows no message for a missing sound: FluidSynth's own complaints are muted, and
// so is the ALSA library, which prints a dozen lines to stderr when a machine has no sound
// card and FluidSynth tries its default device.
void muteSoundLibraryLogs() {
    // call_once makes these process-wide settings run only once, even when several create() calls
    // race.
    static std::once_flag once;
    std::call_once(once, [] {
        for (int level : {FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG}) {
            // A null function for a level drops FluidSynth's messages of that level.
            fluid_set_log_function(level, nullptr, nullptr);
        }
        snd_lib_error_set_handler(&ignoreAlsaError);
    });
}

}  // namespace

std::string findGeneralMidiSoundFont() {
    static const char* const places[] = {
        "/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf2/FluidR3_GM.sf2",
        "/usr/share/sounds/sf2/TimGM6mb.sf2",   "/usr/share/soundfonts/default.sf2",
        "/usr/share/soundfonts/FluidR3_GM.sf2", "/usr/share/sounds/sf2/GeneralUser.sf2",
    };
    // The list is in order of preference: the first path that is a regular file wins.
    for (const char* place : places) {
        if (isFile(place)) {
            return place;
        }
    }
    return {};
}

struct MidiSynth::Parts {
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    int sampleRate = 0;
    std::unique_ptr<PulseOutput> pulse;
    fluid_audio_driver_t* driver = nullptr;
    AudioOutputInfo output;

    // The outputs, whose threads run the render callback, go first, before the synth and settings
    // they were made from.
    ~Parts() {
        pulse.reset();
        if (driver != nullptr) {
            delete_fluid_audio_driver(driver);
        }
        if (synth != nullptr) {
            delete_fluid_synth(synth);
        }
        if (settings != nullptr) {
            delete_fluid_settings(settings);
        }
    }
};

MidiSynth::MidiSynth(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}

MidiSynth::~MidiSynth() = default;

std::unique_ptr<MidiSynth> MidiSynth::create(const std::string& soundFont, double gain,
                                             int sampleRate) {
    muteSoundLibraryLogs();
    // An explicit path is checked too, so a missing file returns nullptr before any FluidSynth
    // object exists.
    const std::string path = soundFont.empty() ? findGeneralMidiSoundFont() : soundFont;
    if (path.empty() || !isFile(path)) {
        return nullptr;
    }
    // Held by unique_ptr, so each early return below frees whatever was made so far through
    // ~Parts.
    auto parts = std::make_unique<Parts>();
    parts->settings = new_fluid_settings();
    if (parts->settings == nullptr) {
        return nullptr;
    }
    // Set before new_fluid_synth, which reads them when it makes the synth; the rate is kept for
    // startAudio's PulseAudio output.
    fluid_settings_setnum(parts->settings, "synth.gain", gain);
    fluid_settings_setnum(parts->settings, "synth.sample-rate", sampleRate);
    parts->sampleRate = sampleRate;
    parts->synth = new_fluid_synth(parts->settings);
    if (parts->synth == nullptr ||
        fluid_synth_sfload(parts->synth, path.c_str(), 1) == FLUID_FAILED) {
        return nullptr;
    }
    return std::unique_ptr<MidiSynth>(new MidiSynth(std::move(parts)));
}

// The frame is unused: the message takes effect at once, so it sounds from the start of the next
// block rendered.
void MidiSynth::shortMessage(std::uint32_t message, std::uint64_t) {
    fluid_synth_t* synth = parts_->synth;
    // Status in bits 0-7, data bytes in 8-15 and 16-23, each masked to 7 bits; e.g. 0x7F3C90 is
    // note-on, channel 0, key 0x3C, velocity 0x7F.
    const int status = message & 0xFF;
    const int channel = status & 0x0F;
    const int data1 = (message >> 8) & 0x7F;
    const int data2 = (message >> 16) & 0x7F;
    switch (status & 0xF0) {
        case 0x80:
            fluid_synth_noteoff(synth, channel, data1);
            break;
        case 0x90:
            // A note-on of velocity 0 is a note-off.
            if (data2 == 0) {
                fluid_synth_noteoff(synth, channel, data1);
            } else {
                fluid_synth_noteon(synth, channel, data1, data2);
            }
            break;
        case 0xA0:
            fluid_synth_key_pressure(synth, channel, data1, data2);
            break;
        case 0xB0:
            fluid_synth_cc(synth, channel, data1, data2);
            break;
        case 0xC0:
            fluid_synth_program_change(synth, channel, data1);
            break;
        case 0xD0:
            fluid_synth_channel_pressure(synth, channel, data1);
            break;
        case 0xE0:
            // A 14-bit value with data1 as its low 7 bits: data1 0, data2 0x40 gives 8192, the
            // centre.
            fluid_synth_pitch_bend(synth, channel, data1 | data2 << 7);
            break;
        // System messages (0xF0-0xFF) are ignored.
        default:
            break;
    }
}

void MidiSynth::allNotesOff() {
    // Channel -1 turns notes off on every channel.
    fluid_synth_all_notes_off(parts_->synth, -1);
}

void MidiSynth::process(int frames, int effectCount, float** effects, int outputCount,
                        float** outputs) {
    // PulseOutput's fill() always passes no effect buffers, so blocks rendered for PulseAudio take
    // this branch.
    if (effectCount == 0) {
        // A driver without effect buffers: reverb and chorus are mixed into the outputs.
        fluid_synth_process(parts_->synth, frames, outputCount, outputs, outputCount, outputs);
    } else {
        fluid_synth_process(parts_->synth, frames, effectCount, effects, outputCount, outputs);
    }
}

bool MidiSynth::startAudio(RenderFunction render, void* data, AudioBlocks blocks) {
    // Already running: returns true without opening a second output.
    if (parts_->pulse || parts_->driver != nullptr) {
        return true;
    }
    // A PulseOutput that fails to open falls through to ALSA instead of failing.
    if (pulseServerReachable()) {
        parts_->pulse = PulseOutput::open(parts_->sampleRate, blocks, render, data);
        if (parts_->pulse) {
            parts_->output = parts_->pulse->info();
            return true;
        }
    }
    // Written before the driver is made, which reads them when it starts.
    fluid_settings_setint(parts_->settings, "audio.period-size", blocks.periodFrames);
    fluid_settings_setint(parts_->settings, "audio.periods", blocks.periodCount);
    fluid_settings_setstr(parts_->settings, "audio.driver", "alsa");
    parts_->driver = new_fluid_audio_driver2(parts_->settings, render, data);
    if (parts_->driver == nullptr) {
        return false;
    }
    // Reports the sizes asked for, since the ALSA driver's granted sizes are not read back.
    parts_->output = {.driver = "alsa",
                      .blockFrames = blocks.periodFrames,
                      .bufferFrames = blocks.periodFrames * blocks.periodCount,
                      .requestFrames = blocks.periodFrames};
    return true;
}

void MidiSynth::stopAudio() {
    // Callable with nothing open; clearing output makes audioOutput() report an empty driver
    // again.
    parts_->pulse.reset();
    if (parts_->driver != nullptr) {
        delete_fluid_audio_driver(parts_->driver);
        parts_->driver = nullptr;
    }
    parts_->output = {};
}

AudioOutputInfo MidiSynth::audioOutput() const {
    return parts_->output;
}

}  // namespace music
