// The main window's background music: its setting, and its start and stop.
#pragma once

#include <cstdint>
#include <span>
#include <thread>

#include "music/MidiStream.h"
#include "music/TunePlayer.h"

namespace music {

// The window's music setting `playMode`: how the tune plays.
enum PlayMode : int { repeatWithoutEnd = 0, playOnce = 1, doNotPlay = 2 };

// `mainWindow`'s own setting: its tune repeats for as long as the window exists.
inline constexpr int windowPlayMode = repeatWithoutEnd;

// Plays `tune` on `player` as a window's play mode says: nothing for an empty tune or play
// mode 2; a Standard MIDI File is loaded and played, repeating for play mode 0. Whether music
// plays. Failures (no sound output, a broken file) leave the window silent and say nothing.
// player.stopTune() ends it.
bool playInMode(TunePlayer& player, std::span<const std::uint8_t> tune, int playMode);

// The music of one window, played on the desktop's sound output. Owned by the window: start
// it right after the window exists, before its controls; stop it when the window is finally
// destroyed (after willBeDestroyed). Destroying it stops the music too.
//
// The tune's first pass is synthesised as it plays. Meanwhile a thread of its own renders the
// second pass once, and from then on the stream plays those samples in a loop: the
// synthesiser's work, a few percent of a core, is done once instead of all the time.
class WindowMusic {
  public:
    explicit WindowMusic(MidiStreamSettings settings = {});
    ~WindowMusic();

    WindowMusic(const WindowMusic&) = delete;
    WindowMusic& operator=(const WindowMusic&) = delete;

    // The window's own tune (assets::backgroundTune) with its own setting (windowPlayMode).
    bool start();
    void stop();
    bool isPlaying() const { return player_.isPlaying(); }
    // Whether the rendered loop is in the stream, to take over from the synthesiser.
    bool hasLoop() const { return stream_.hasLoop(); }

  private:
    void renderLoop(std::span<const std::uint8_t> tune);

    const MidiStreamSettings settings_;
    MidiStream stream_;
    TunePlayer player_;
    std::jthread loopRender_;
};

}  // namespace music
