// A MIDI event sink for the tests: it records each message with the frame at which the
// stream's clock said it fell due, which is when a listener would hear it.
#pragma once

#include <cstdint>
#include <vector>

#include "music/MidiEventSink.h"

namespace musictest {

struct Sent {
    std::uint32_t message;
    std::uint64_t frame;
};

class RecordingSink : public music::MidiEventSink {
  public:
    void shortMessage(std::uint32_t message, std::uint64_t frame) override {
        sent.push_back({message, frame});
    }
    void allNotesOff() override { ++allNotesOffCount; }

    // The frames at which notes were struck (note-ons of a velocity above 0).
    std::vector<std::uint64_t> noteOnFrames() const {
        std::vector<std::uint64_t> frames;
        for (const Sent& one : sent) {
            if ((one.message & 0xF0) == 0x90 && (one.message >> 16) != 0) {
                frames.push_back(one.frame);
            }
        }
        return frames;
    }

    std::vector<Sent> sent;
    int allNotesOffCount = 0;
};

}  // namespace musictest
