// What the sound outputs share: how they are fed, and what they were opened with.
#pragma once

namespace music {

// Same shape as FluidSynth's fluid_audio_func_t: adds `frames` frames of music to `outputs`
// (and `effects`, when there are buffers for them), which the caller has zeroed.
using RenderFunction = int (*)(void* data, int frames, int effectCount, float** effects,
                               int outputCount, float** outputs);

// How the audio device is fed: blocks of `periodFrames` frames, `periodCount` of them in its
// buffer.
struct AudioBlocks {
    int periodFrames;
    int periodCount;
};

// The output a stream plays through, as the sound server or device granted it.
struct AudioOutputInfo {
    const char* driver = "";  // "pulseaudio" or "alsa"; empty while none is open
    int blockFrames = 0;      // frames rendered at a time
    int bufferFrames = 0;     // frames the server or device holds for us, played or to play
    int requestFrames = 0;    // the least the server asks for at a time (PulseAudio's minreq)
};

}  // namespace music
