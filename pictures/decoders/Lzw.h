// The variable-length-code LZW decompression of GIF image data, read straight from the
// image's sub-blocks.
//
// Codes are read least significant bit first and grow from minimum code size + 1 bits to at
// most 12 bits; the table has a fixed 4096 entries. A code past the next free entry is
// corrupt. Every string the table holds has already been written once, so each code's string
// is copied whole from where it was written before (as the fastest LZW decoders do) instead of
// being walked through prefix links: the output is one contiguous buffer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace pictures {

// The bytes of a run of GIF sub-blocks (a length byte, that many bytes, until a length of 0),
// as one bit stream, without copying them.
class SubBlockBits {
  public:
    // The sub-blocks start at `position` in `data`.
    SubBlockBits(std::span<const std::uint8_t> data, std::size_t position)
        : data_(data), position_(position) {}

    // Takes the next `count` bits (at most 24); false when the sub-blocks end first.
    bool take(int count, unsigned& value) {
        if (bitCount_ < count) {
            refill();
            if (bitCount_ < count) {
                return false;
            }
        }
        value = static_cast<unsigned>(bits_ & ((std::uint64_t{1} << count) - 1));
        bits_ >>= count;
        bitCount_ -= count;
        return true;
    }

    // Walks the sub-blocks not yet read up to their terminator; false when the data end
    // first. `position` is then just after the terminator.
    bool skipToEnd();
    std::size_t position() const { return position_; }

  private:
    void refill();
    // Starts the next sub-block; false at the terminator or the end of the data.
    bool nextBlock();

    std::span<const std::uint8_t> data_;
    std::size_t position_;
    std::size_t blockLeft_ = 0;
    bool ended_ = false;       // the terminator or the end of the data has been met
    bool terminated_ = false;  // ... and it was the terminator
    std::uint64_t bits_ = 0;
    int bitCount_ = 0;
};

enum class LzwStatus {
    Done,       // the output is full
    End,        // the end-of-information code came first
    OutOfData,  // the codes ran out first
    BadCode,    // a code that no entry defines yet
};

// Room the output needs beyond the bytes written: a string (at most 4096 bytes) is written
// whole even where it runs past the end, and short strings are copied 16 bytes at a time.
inline constexpr std::size_t lzwOutputSlack = 4096 + 16;

class LzwDecoder {
  public:
    static constexpr int maxCodeBits = 12;
    static constexpr int tableSize = 1 << maxCodeBits;

    static bool isValidLiteralBits(int literalBits) { return literalBits >= 1 && literalBits <= 8; }

    // `literalBits` is the GIF's minimum code size; it must lie in 1..8.
    explicit LzwDecoder(int literalBits);

    // Decodes codes from `input` until `wanted` bytes are written to `out`; the bytes beyond
    // `wanted` are left undefined. `out` grows with what is written, never past
    // wanted + lzwOutputSlack bytes: a code gives at most 4096 bytes, so data that stop early
    // cost memory in proportion to what they hold, whatever `wanted` is.
    LzwStatus decode(SubBlockBits& input, std::vector<std::uint8_t>& out, std::size_t wanted);

  private:
    // Where an entry's string was written, and its length.
    struct Entry {
        std::uint32_t start;
        std::uint32_t length;
    };

    const int literalBits_;
    const unsigned clearCode_;
    const unsigned endCode_;
    std::array<Entry, tableSize> table_{};
};

}  // namespace pictures
