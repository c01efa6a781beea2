#include "music/WindowMusic.h"

#include <cstring>

#include "assets/Assets.h"

namespace music {

namespace {

bool isStandardMidiFile(std::span<const std::uint8_t> tune) {
    return tune.size() > 4 && std::memcmp(tune.data(), "MThd", 4) == 0;
}

}  // namespace

bool playInMode(TunePlayer& player, std::span<const std::uint8_t> tune, int playMode) {
    if (tune.empty() || playMode == doNotPlay || !isStandardMidiFile(tune)) {
        return false;
    }
    return player.loadTune(tune) && player.playTune(playMode == repeatWithoutEnd);
}

WindowMusic::WindowMusic() : player_(stream_) {}

WindowMusic::~WindowMusic() {
    player_.stopTune();
}

bool WindowMusic::start() {
    return playInMode(player_, assets::backgroundTune(), windowPlayMode);
}

void WindowMusic::stop() {
    player_.stopTune();
}

}  // namespace music
