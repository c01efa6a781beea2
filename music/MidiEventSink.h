// Where a MIDI stream sends the messages that fall due: the synthesiser, or a test's recorder.
#pragma once

#include <cstdint>

namespace music {

// Receives the short messages of a stream. Called with the stream's lock held.
class MidiEventSink {
  public:
    virtual ~MidiEventSink() = default;
    // `message` is status | data1 << 8 | data2 << 16; `frame` counts the frames the stream's
    // clock has moved since open() up to the moment the message fell due.
    virtual void shortMessage(std::uint32_t message, std::uint64_t frame) = 0;
    // Every note on every channel stops.
    virtual void allNotesOff() = 0;
};

}  // namespace music
