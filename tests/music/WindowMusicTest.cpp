// Starting and stopping a window's music by its setting.
#include "music/WindowMusic.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "assets/Assets.h"
#include "music/MidiFile.h"
#include "music/MidiSynth.h"
#include "tests/music/FakeMidiStream.h"
#include "tests/music/SmfBuilder.h"

namespace {

using music::TunePlayer;
using musictest::FakeMidiStream;
using musictest::midiFile;
using musictest::Track;

std::vector<std::uint8_t> shortTune() {
    // Its last event stands at its end, tick 120, so that it repeats in time.
    Track track;
    for (int i = 0; i < 4; ++i) {
        track.note(i == 0 ? 0 : 30, 0, 60 + i, 100);
    }
    track.note(30, 0, 63, 0);
    return midiFile(0, 120, {track.end()});
}

struct NoMusicCase {
    const char* name;
    std::vector<std::uint8_t> tune;
    int playMode;
};

TEST(WindowMusic, NothingStartsForAnEmptyTunePlayModeTwoOrBytesThatAreNoMidiFile) {
    const std::vector<NoMusicCase> cases = {
        {"empty tune", {}, music::repeatWithoutEnd},
        {"do not play", shortTune(), music::doNotPlay},
        {"a WAV file",
         {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'},
         music::repeatWithoutEnd},
        {"only the magic", {'M', 'T', 'h', 'd'}, music::repeatWithoutEnd},
    };
    for (const NoMusicCase& test : cases) {
        SCOPED_TRACE(test.name);
        FakeMidiStream stream;
        TunePlayer player(stream);
        EXPECT_FALSE(music::playInMode(player, test.tune, test.playMode));
        EXPECT_EQ(stream.opens, 0);
        EXPECT_FALSE(player.isPlaying());
    }
}

TEST(WindowMusic, PlayModeZeroRepeatsWithoutEnd) {
    FakeMidiStream stream;
    TunePlayer player(stream);
    ASSERT_TRUE(music::playInMode(player, shortTune(), music::repeatWithoutEnd));
    stream.playEvents(12);
    ASSERT_GE(stream.played.size(), 12u);
    EXPECT_EQ(stream.played[5].event.parameters(), stream.played[0].event.parameters());
    EXPECT_EQ(stream.played[5].tick, 120u);
    EXPECT_EQ(stream.played[10].tick, 240u);
    EXPECT_TRUE(player.isPlaying());

    player.stopTune();
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(stream.closes, 1);
}

TEST(WindowMusic, PlayModeOnePlaysOnce) {
    FakeMidiStream stream;
    TunePlayer player(stream);
    ASSERT_TRUE(music::playInMode(player, shortTune(), music::playOnce));
    stream.playAll();
    EXPECT_EQ(stream.played.size(), 5u);
    EXPECT_EQ(player.state(), TunePlayer::State::Stopped);
}

// The tune's length in ticks: where its only track ends.
std::uint64_t lengthInTicks(assets::Bytes tune) {
    const auto index = music::indexMidiFile(tune);
    if (!index || index->tracks.size() != 1) {
        ADD_FAILURE() << "not a one-track MIDI file";
        return 0;
    }
    music::MidiTrackReader reader(tune, index->tracks[0]);
    std::uint64_t tick = 0;
    music::MidiTrackEvent event;
    std::uint32_t delta = 0;
    while (!reader.atEnd() && reader.readDelta(delta) && reader.readEvent(event)) {
        tick += delta;
        if (event.kind == music::MidiTrackEvent::Kind::EndOfTrack) {
            break;
        }
    }
    return tick;
}

// The short messages played at ticks strictly between `from` and `to`.
std::vector<std::uint32_t> messagesBetween(const FakeMidiStream& stream, std::uint64_t from,
                                           std::uint64_t to) {
    std::vector<musictest::PlayedEvent> events;
    for (const musictest::PlayedEvent& played : stream.played) {
        if (played.tick > from && played.tick < to) {
            events.push_back(played);
        }
    }
    return musictest::shortMessages(events);
}

TEST(WindowMusic, TheWindowsOwnSettingPlaysTheEmbeddedTuneAgainAfterItsEnd) {
    const assets::Bytes tune = assets::backgroundTune();
    const std::uint64_t length = lengthInTicks(tune);
    ASSERT_GT(length, 0u);
    FakeMidiStream stream;
    TunePlayer player(stream);
    ASSERT_TRUE(music::playInMode(player, tune, music::windowPlayMode));
    // Until the second pass is over, or the player queues nothing more; bounded either way.
    for (int buffers = 0; buffers < 100000; ++buffers) {
        if ((!stream.played.empty() && stream.played.back().tick > 2 * length) ||
            !stream.playNext()) {
            break;
        }
    }
    const std::vector<std::uint32_t> firstPass = messagesBetween(stream, 0, length);
    ASSERT_FALSE(firstPass.empty());
    EXPECT_EQ(messagesBetween(stream, length, 2 * length), firstPass);
    EXPECT_TRUE(player.isPlaying());
    player.stopTune();
}

// The window's own music on a synthesiser that the test's clock drives: the first pass plays
// at once, and a thread renders the loop meanwhile and hands it to the stream.
TEST(WindowMusic, RendersItsLoopInTheBackgroundAndLetsItGoWhenStopped) {
    if (music::findGeneralMidiSoundFont().empty()) {
        GTEST_SKIP() << "no General MIDI SoundFont on this system";
    }
    music::MidiStreamSettings settings;
    settings.clock = music::MidiClock::Manual;
    music::WindowMusic windowMusic(settings);
    ASSERT_TRUE(windowMusic.start());
    EXPECT_TRUE(windowMusic.isPlaying());
    // Waits for the render (about a second of work on this machine).
    for (int i = 0; i < 1200 && !windowMusic.hasLoop(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(windowMusic.hasLoop());
    windowMusic.stop();
    EXPECT_FALSE(windowMusic.isPlaying());
    EXPECT_FALSE(windowMusic.hasLoop());
}

}  // namespace
