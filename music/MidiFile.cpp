/*
 * Parses a Standard MIDI File in two stages. indexMidiFile() checks the header and records where
 * each track chunk's bytes lie. A MidiTrackReader built from one chunk then alternates readDelta()
 * and readEvent(), bounded by the chunk's end, and carries running status between events.
 * readVariableLength() serves both deltas and the lengths of sysex and meta events.
 */
#include "music/MidiFile.h"

#include <cstring>

namespace music {

namespace {

constexpr std::size_t chunkHeaderBytes = 8;
constexpr std::uint8_t metaTempo = 0x51;
constexpr std::uint8_t metaEndOfTrack = 0x2F;

// Most significant byte first, e.g. 0x01 0xE0 gives 480. The caller keeps at + bytes within the
// data.
std::uint32_t readBigEndian(MidiBytes data, std::size_t at, int bytes) {
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) {
        value = value << 8 | data[at + i];
    }
    return value;
}

bool chunkIdIs(MidiBytes data, std::size_t at, const char* id) {
    // The size is compared before memcmp, so a short tail compares false.
    return data.size() - at >= 4 && std::memcmp(data.data() + at, id, 4) == 0;
}

}  // namespace

std::optional<MidiFileIndex> indexMidiFile(MidiBytes file) {
    // An 8-byte chunk header plus 6 bytes of data: 14 bytes.
    constexpr std::size_t headerBytes = chunkHeaderBytes + 6;
    if (file.size() < headerBytes || !chunkIdIs(file, 0, "MThd") ||
        readBigEndian(file, 4, 4) != 6) {
        return std::nullopt;
    }
    MidiFileIndex index;
    // Fields at offsets 8, 10 and 12: format, track count, division.
    index.format = int(readBigEndian(file, 8, 2));
    const std::uint32_t trackCount = readBigEndian(file, 10, 2);
    index.division = int(readBigEndian(file, 12, 2));
    // Timecode divisions (high bit set) are not ticks per quarter note.
    if (trackCount == 0 || index.division == 0 || index.division > 0x7FFF) {
        return std::nullopt;
    }
    // Each track needs at least its chunk header, so the count cannot exceed what fits.
    if (trackCount > (file.size() - headerBytes) / chunkHeaderBytes) {
        return std::nullopt;
    }
    index.tracks.reserve(trackCount);
    std::size_t at = headerBytes;
    for (std::uint32_t track = 0; track < trackCount; ++track) {
        if (file.size() - at < chunkHeaderBytes || !chunkIdIs(file, at, "MTrk")) {
            return std::nullopt;
        }
        const std::size_t length = readBigEndian(file, at + 4, 4);
        at += chunkHeaderBytes;
        // Compared with the bytes remaining, so start + length can never pass the data's end.
        if (length > file.size() - at) {
            return std::nullopt;
        }
        // Chunks follow one another, and start is just past each chunk's header.
        index.tracks.push_back({at, length});
        at += length;
    }
    return index;
}

bool readVariableLength(MidiBytes data, std::size_t& position, std::size_t end,
                        std::uint32_t& value) {
    value = 0;
    for (int count = 0; count < 4; ++count) {
        if (position >= end || position >= data.size()) {
            return false;
        }
        const std::uint8_t byte = data[position++];
        // E.g. 0x81 0x00 gives 1 << 7 | 0 = 128.
        value = value << 7 | (byte & 0x7F);
        if ((byte & 0x80) == 0) {
            return true;
        }
    }
    // A fourth byte with its high bit set would need a fifth.
    return false;
}

bool MidiTrackReader::readEvent(MidiTrackEvent& event) {
    if (atEnd() || position >= file.size()) {
        return false;
    }
    std::uint8_t status = file[position];
    if (status < 0x80) {
        // Running status: a data byte where a status is expected reuses the last status.
        if (lastStatus == 0) {
            return false;
        }
        status = lastStatus;
    } else {
        // Only a real status byte is consumed. Under running status the position stays on the data
        // byte.
        ++position;
    }
    // Cleared, so fields of an earlier event never carry over.
    event = MidiTrackEvent{};
    if (status < 0xF0) {
        const int dataBytes = channelMessageDataBytes(status);
        if (end - position < std::size_t(dataBytes)) {
            return false;
        }
        event.kind = MidiTrackEvent::Kind::Channel;
        event.status = status;
        event.data1 = file[position++] & 0x7F;
        if (dataBytes == 2) {
            event.data2 = file[position++] & 0x7F;
        }
        // Only channel messages set running status. Sysex and meta events leave lastStatus as it
        // was.
        lastStatus = status;
        return true;
    }
    if (status == 0xF0 || status == 0xF7) {
        std::uint32_t length = 0;
        if (!readVariableLength(file, position, end, length) || length > end - position) {
            return false;
        }
        event.kind = MidiTrackEvent::Kind::SysEx;
        event.payload = file.subspan(position, length);
        position += length;
        return true;
    }
    // Status bytes 0xF1 to 0xFE are refused, as is a meta byte at the chunk's end.
    if (status != 0xFF || position >= end) {
        return false;  // other system messages have no place in a file
    }
    event.metaType = file[position++];
    std::uint32_t length = 0;
    if (!readVariableLength(file, position, end, length) || length > end - position) {
        return false;
    }
    event.payload = file.subspan(position, length);
    position += length;
    if (event.metaType == metaEndOfTrack) {
        event.kind = MidiTrackEvent::Kind::EndOfTrack;
    } else if (event.metaType == metaTempo && length == 3) {
        event.kind = MidiTrackEvent::Kind::Tempo;
        // E.g. 07 A1 20 gives 500000 microseconds per quarter note.
        event.tempo = readBigEndian(event.payload, 0, 3);
    } else {
        event.kind = MidiTrackEvent::Kind::Meta;
    }
    return true;
}

}  // namespace music
