/*
 * Plays a window's background tune on its stream. start loads and plays the tune through
 * playInMode and, when it repeats without end, starts a thread that renders the second pass into a
 * sample loop for the stream. stop ends that thread before it stops the player.
 */
#include "music/WindowMusic.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>
#include <memory>

#include "assets/Assets.h"
#include "music/TuneLoop.h"

namespace music {

namespace {

bool isStandardMidiFile(std::span<const std::uint8_t> tune) {
    // A Standard MIDI File begins with the four-byte header chunk identifier "MThd".
    return tune.size() > 4 && std::memcmp(tune.data(), "MThd", 4) == 0;
}

}  // namespace

bool playInMode(TunePlayer& player, std::span<const std::uint8_t> tune, int playMode) {
    if (tune.empty() || playMode == doNotPlay || !isStandardMidiFile(tune)) {
        return false;
    }
    // Only repeatWithoutEnd repeats; playOnce plays a single pass.
    return player.loadTune(tune) && player.playTune(playMode == repeatWithoutEnd);
}

WindowMusic::WindowMusic(MidiStreamSettings settings)
    : settings_(std::move(settings)), stream_(settings_), player_(stream_) {}

WindowMusic::~WindowMusic() {
    stop();
}

bool WindowMusic::start() {
    const assets::Bytes tune = assets::backgroundTune();
    if (!playInMode(player_, tune, windowPlayMode)) {
        return false;
    }
    if (windowPlayMode == repeatWithoutEnd) {
        // The live player keeps sounding until the rendered loop reaches the stream.
        renderLoop(tune);
    }
    return true;
}

void WindowMusic::stop() {
    // Asking the thread to stop makes renderSecondPass return nothing, so no loop reaches the
    // stream after the player has stopped.
    if (loopRender_.joinable()) {
        loopRender_.request_stop();
        loopRender_.join();
    }
    player_.stopTune();
}

void WindowMusic::renderLoop(std::span<const std::uint8_t> tune) {
    loopRender_ = std::jthread([this, tune](std::stop_token stop) {
        // Background work: the window's start and the live music come first. Named, so that
        // `top -H` (and bench/tune_cpu.sh) can tell when the loop has taken over.
        setpriority(PRIO_PROCESS, gettid(), 10);
        pthread_setname_np(pthread_self(), "music-loop");
        std::optional<SampleLoop> loop = renderSecondPass(tune, settings_, stop);
        if (loop) {
            // Shared and const, so the stream holds the samples without copying them.
            stream_.playLoop(std::make_shared<const SampleLoop>(std::move(*loop)));
        }
    });
}

}  // namespace music
