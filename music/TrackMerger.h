// The events of every track of a Standard MIDI File, merged into one sequence by time.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "music/MidiFile.h"

namespace music {

struct TimedMidiEvent {
    std::uint64_t tick = 0;  // from the start of the file
    MidiTrackEvent event;    // its payload lies in the merger's copy of the file
};

// Format 0 and format 1 files play alike: all tracks are merged by time, and on equal ticks
// the track that comes first in the file goes first.
class TrackMerger {
  public:
    // Keeps its own copy of `file`. Nothing when the file fails the checks of indexMidiFile or
    // the first delta time of a track that is not empty does not read.
    static std::optional<TrackMerger> read(MidiBytes file);

    // The readers point into file_, whose memory a move keeps; a copy would not.
    TrackMerger(TrackMerger&&) = default;
    TrackMerger& operator=(TrackMerger&&) = default;
    TrackMerger(const TrackMerger&) = delete;
    TrackMerger& operator=(const TrackMerger&) = delete;

    int division() const { return division_; }

    // The next event in time order; false once every track is finished. A malformed or cut
    // event ends its track quietly, and so does its end-of-track event, which is not returned.
    bool next(TimedMidiEvent& event);
    // Every track back to its first event.
    void rewind();

  private:
    struct Track {
        MidiTrackChunk chunk;
        MidiTrackReader reader;      // read position and last status byte
        std::uint64_t nextTick = 0;  // absolute tick of the next event
        bool finished = false;
    };

    TrackMerger() = default;
    int nextTrack() const;

    std::vector<std::uint8_t> file_;
    std::vector<Track> tracks_;
    int division_ = 0;
};

// The stream's form of a file event: channel messages and tempos. Nothing for the rest
// (system-exclusive and other meta events), which a stream has no use for.
std::optional<std::uint32_t> toStreamEvent(const MidiTrackEvent& event);

}  // namespace music
