// namecard-tune: the window's background music without the window. A program apart from
// namecard-cli, so that making cards never loads the synthesiser.
//   namecard-tune --midi OUT.mid               writes the embedded tune
//   namecard-tune --wav OUT.wav --seconds N    plays it as the window does and records N seconds
//   namecard-tune --play N                     plays it on the sound output as the window does,
//                                              for N seconds
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "assets/Assets.h"
#include "music/MidiStream.h"
#include "music/MidiSynth.h"
#include "music/TunePlayer.h"
#include "music/WindowMusic.h"

namespace {

// The WAV header, the synthesiser's settings and the frame count all use this one rate.
constexpr int sampleRate = 44100;
// Bounds --seconds so the WAV sizes fit in 32 bits: 3600 × 44100 = 158,760,000 frames, or
// 635,040,000 data bytes.
constexpr int maxSeconds = 3600;

// Exit status 2 marks bad usage; the other failures return 1.
int usage() {
    std::fputs(
        "usage: namecard-tune --midi OUT.mid\n"
        "       namecard-tune --wav OUT.wav --seconds N\n"
        "       namecard-tune --play N\n",
        stderr);
    return 2;
}

void appendLittleEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(std::uint8_t(value >> (8 * i)));
    }
}

// The 44-byte header of a 16-bit stereo PCM WAV file holding `frames` frames.
std::vector<std::uint8_t> wavHeader(std::uint32_t frames) {
    // 4 bytes per frame: two channels of 16-bit samples.
    const std::uint32_t dataBytes = frames * 4;
    std::vector<std::uint8_t> header;
    auto text = [&](const char* chars) { header.insert(header.end(), chars, chars + 4); };
    text("RIFF");
    // The RIFF size counts everything after this field: the 36 header bytes that follow plus the
    // data.
    appendLittleEndian(header, 36 + dataBytes, 4);
    text("WAVE");
    text("fmt ");
    appendLittleEndian(header, 16, 4);
    appendLittleEndian(header, 1, 2);  // PCM
    appendLittleEndian(header, 2, 2);  // stereo
    appendLittleEndian(header, sampleRate, 4);
    // Byte rate is 44100 × 4 = 176,400 bytes per second, followed by a block align of 4 bytes and
    // 16 bits per sample.
    appendLittleEndian(header, sampleRate * 4, 4);
    appendLittleEndian(header, 4, 2);
    appendLittleEndian(header, 16, 2);
    text("data");
    appendLittleEndian(header, dataBytes, 4);
    return header;
}

// A sample of the synthesiser's float output (full scale at 1) as 16-bit PCM.
std::int16_t pcm16(float sample) {
    // Clamped first, so 1.0 gives 32767 and -1.0 gives -32767. lround rounds halves away from
    // zero, so 0.5 gives 16384.
    return std::int16_t(std::lround(std::clamp(sample, -1.0f, 1.0f) * 32767.0f));
}

bool writeFile(const char* path, const std::uint8_t* bytes, std::size_t size, std::FILE* out) {
    if (std::fwrite(bytes, 1, size, out) != size) {
        std::fprintf(stderr, "namecard-tune: cannot write %s\n", path);
        return false;
    }
    return true;
}

// The embedded tune's bytes are written unchanged. The result is 1 when opening, writing or
// closing the file fails.
int writeMidi(const char* path) {
    const assets::Bytes tune = assets::backgroundTune();
    std::FILE* out = std::fopen(path, "wb");
    if (out == nullptr) {
        std::perror(path);
        return 1;
    }
    const bool written = writeFile(path, tune.data(), tune.size(), out);
    return std::fclose(out) == 0 && written ? 0 : 1;
}

int writeWav(const char* path, int seconds) {
    // The SoundFont is looked up first, so a missing one fails before any file is created.
    const std::string soundFont = music::findGeneralMidiSoundFont();
    if (soundFont.empty()) {
        std::fputs(
            "namecard-tune: no General MIDI SoundFont found (install timgm6mb-soundfont or "
            "fluid-soundfont-gm)\n",
            stderr);
        return 1;
    }
    music::MidiStreamSettings settings;
    settings.soundFont = soundFont;
    // The manual clock and the file's sample rate tie the synthesiser's output to the render calls
    // below, so that each rendered frame is one frame of the file.
    settings.clock = music::MidiClock::Manual;
    settings.sampleRate = sampleRate;
    music::MidiStream stream(settings);
    music::TunePlayer player(stream);
    // The tune is started in the window's play mode before the output file is opened, so a
    // synthesiser that does not start leaves no file behind.
    if (!music::playInMode(player, assets::backgroundTune(), music::windowPlayMode)) {
        std::fprintf(stderr, "namecard-tune: the synthesiser did not start with %s\n",
                     soundFont.c_str());
        return 1;
    }
    std::FILE* out = std::fopen(path, "wb");
    if (out == nullptr) {
        std::perror(path);
        return 1;
    }
    const std::uint32_t frames = std::uint32_t(seconds) * sampleRate;
    const std::vector<std::uint8_t> header = wavHeader(frames);
    bool written = writeFile(path, header.data(), header.size(), out);
    // 4410 frames is a tenth of a second at 44100 Hz, so 2 seconds take 20 blocks.
    constexpr int blockFrames = 4410;
    std::vector<float> left(blockFrames), right(blockFrames);
    std::vector<std::int16_t> block(2 * blockFrames);
    // Stops at the first failed write; the last block may be shorter than blockFrames.
    for (std::uint32_t done = 0; written && done < frames;) {
        const int count = int(std::min<std::uint32_t>(frames - done, blockFrames));
        stream.render(left.data(), right.data(), count);
        for (int i = 0; i < count; ++i) {
            block[2 * i] = pcm16(left[i]);
            block[2 * i + 1] = pcm16(right[i]);
        }
        // WAV samples are little-endian, like this machine.
        written = writeFile(path, reinterpret_cast<const std::uint8_t*>(block.data()),
                            std::size_t(count) * 4, out);
        done += std::uint32_t(count);
    }
    // The tune is stopped before closing the file, and a failed close also gives 1.
    player.stopTune();
    return std::fclose(out) == 0 && written ? 0 : 1;
}

int play(int seconds) {
    music::WindowMusic music;
    if (!music.start()) {
        std::fputs("namecard-tune: no sound output or no General MIDI SoundFont\n", stderr);
        return 1;
    }
    // Plays for the whole span on the window's own music path, then stops it.
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    music.stop();
    return 0;
}

// Accepts a whole decimal number from 1 to maxSeconds with nothing after it. "0", "12abc" and ""
// are refused, and `seconds` is left unchanged on refusal.
bool parseSeconds(const char* text, int& seconds) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != 0 || value <= 0 || value > maxSeconds) {
        return false;
    }
    seconds = int(value);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--midi") == 0) {
        return writeMidi(argv[2]);
    }
    if (argc == 3 && std::strcmp(argv[1], "--play") == 0) {
        int seconds = 0;
        return parseSeconds(argv[2], seconds) ? play(seconds) : usage();
    }
    const char* wav = nullptr;
    int seconds = 0;
    // Options come in name–value pairs, so an odd number of arguments is bad usage.
    for (int i = 1; i < argc; i += 2) {
        if (i + 1 >= argc) {
            return usage();
        }
        if (std::strcmp(argv[i], "--wav") == 0 && wav == nullptr) {
            wav = argv[i + 1];
        } else if (std::strcmp(argv[i], "--seconds") == 0 && seconds == 0) {
            if (!parseSeconds(argv[i + 1], seconds)) {
                return usage();
            }
        } else {
            return usage();
        }
    }
    // Both options are required for a WAV file.
    if (wav == nullptr || seconds == 0) {
        return usage();
    }
    return writeWav(wav, seconds);
}
