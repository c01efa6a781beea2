/*
 * Reads a Standard MIDI File into a merger that hands out the events of all its tracks as one
 * sequence ordered by time. read indexes the file, keeps its own copy of the bytes, and rewind
 * points a reader at each track chunk and reads that track's first delta. next asks nextTrack for
 * the unfinished track with the smallest absolute tick, reads that track's event, and adds the
 * following delta to the track's tick. toStreamEvent turns a file event into the stream's form.
 */
#include "music/TrackMerger.h"

#include "music/MidiStreamEvent.h"

namespace music {

std::optional<TrackMerger> TrackMerger::read(MidiBytes file) {
    const std::optional<MidiFileIndex> index = indexMidiFile(file);
    if (!index) {
        return std::nullopt;
    }
    TrackMerger merger;
    // The readers that rewind builds point into this copy, not into the caller's bytes.
    merger.file_.assign(file.begin(), file.end());
    merger.division_ = index->division;
    for (const MidiTrackChunk& chunk : index->tracks) {
        merger.tracks_.push_back({chunk, {}, 0, false});
    }
    merger.rewind();
    for (const Track& track : merger.tracks_) {
        // Only a track that is not empty can fail here: its first delta time did not read.
        if (track.finished && track.chunk.length != 0) {
            return std::nullopt;
        }
    }
    return merger;
}

void TrackMerger::rewind() {
    const MidiBytes file(file_);
    for (Track& track : tracks_) {
        track.reader = MidiTrackReader(file, track.chunk);
        std::uint32_t delta = 0;
        // An empty chunk is finished without a read; a delta that fails to read also finishes its
        // track.
        track.finished = track.chunk.length == 0 || !track.reader.readDelta(delta);
        track.nextTick = delta;
    }
}

int TrackMerger::nextTrack() const {
    int next = -1;
    for (int i = 0; i < int(tracks_.size()); ++i) {
        // Strictly smaller: on equal ticks the track that comes first in the file.
        if (!tracks_[i].finished && (next < 0 || tracks_[i].nextTick < tracks_[next].nextTick)) {
            next = i;
        }
    }
    return next;
}

bool TrackMerger::next(TimedMidiEvent& timed) {
    for (;;) {
        const int index = nextTrack();
        if (index < 0) {
            return false;
        }
        Track& track = tracks_[index];
        // The tick is taken before the next delta is added: a track at tick 96 whose following
        // delta is 48 returns its event at 96 and waits at 144.
        timed.tick = track.nextTick;
        if (!track.reader.readEvent(timed.event)) {
            track.finished = true;
            continue;
        }
        std::uint32_t delta = 0;
        // No delta follows an end-of-track event, so none is read after it.
        if (timed.event.kind == MidiTrackEvent::Kind::EndOfTrack ||
            !track.reader.readDelta(delta)) {
            track.finished = true;
        } else {
            track.nextTick += delta;
        }
        // An end-of-track event is never returned: the loop moves on to the next track.
        if (timed.event.kind != MidiTrackEvent::Kind::EndOfTrack) {
            return true;
        }
    }
}

std::optional<std::uint32_t> toStreamEvent(const MidiTrackEvent& event) {
    if (event.kind == MidiTrackEvent::Kind::Channel) {
        return shortMessageEvent(event.status, event.data1, event.data2);
    }
    // A tempo of 0 is dropped.
    if (event.kind == MidiTrackEvent::Kind::Tempo && event.tempo != 0) {
        return tempoEvent(event.tempo);
    }
    return std::nullopt;
}

}  // namespace music
