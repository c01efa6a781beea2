#include "pictures/decoders/Lzw.h"

#include <algorithm>
#include <cstring>

namespace pictures {

namespace {

// The output's first size, before the slack; it doubles from there as the codes fill it.
constexpr std::size_t firstOutputBytes = 4096;

}  // namespace

bool SubBlockBits::nextBlock() {
    if (ended_) {
        return false;
    }
    if (position_ >= data_.size()) {
        ended_ = true;
        return false;
    }
    const std::size_t length = data_[position_++];
    if (length == 0) {
        ended_ = true;
        terminated_ = true;
        return false;
    }
    blockLeft_ = length;
    return true;
}

void SubBlockBits::refill() {
    while (bitCount_ <= 56) {
        if (blockLeft_ == 0 && !nextBlock()) {
            return;
        }
        // A block's bytes may run past the end of the data: only what is there is read.
        const std::size_t available = std::min(blockLeft_, data_.size() - position_);
        if (available == 0) {
            ended_ = true;
            blockLeft_ = 0;
            return;
        }
        const auto room = static_cast<std::size_t>((64 - bitCount_) / 8);
        const std::size_t count = std::min(available, room);
        std::uint64_t word = 0;
        std::memcpy(&word, data_.data() + position_, count);  // little-endian: the GIF order
        bits_ |= word << bitCount_;
        bitCount_ += static_cast<int>(count * 8);
        position_ += count;
        blockLeft_ -= count;
    }
}

bool SubBlockBits::skipToEnd() {
    bits_ = 0;
    bitCount_ = 0;
    for (;;) {
        if (blockLeft_ > data_.size() - position_) {
            return false;
        }
        position_ += blockLeft_;
        blockLeft_ = 0;
        if (!nextBlock()) {
            return terminated_;
        }
    }
}

LzwDecoder::LzwDecoder(int literalBits)
    : literalBits_(literalBits), clearCode_(1u << literalBits), endCode_(clearCode_ + 1) {}

LzwStatus LzwDecoder::decode(SubBlockBits& input, std::vector<std::uint8_t>& out,
                             std::size_t wanted) {
    const std::size_t largest = wanted + lzwOutputSlack;
    out.resize(std::max(out.size(), std::min(largest, firstOutputBytes + lzwOutputSlack)));
    std::uint8_t* output = out.data();
    // The next string is written whole at `written`: it needs lzwOutputSlack bytes of room.
    std::size_t roomy = out.size() - lzwOutputSlack;
    std::size_t written = 0;
    unsigned nextFree = endCode_ + 1;
    int codeBits = literalBits_ + 1;
    // The previous code's string: where it was written and its length (0 after a clear).
    std::size_t previousStart = 0;
    std::size_t previousLength = 0;
    while (written < wanted) {
        if (written > roomy) {
            // written < wanted, so the largest size always has room for the next string.
            out.resize(std::min(largest, std::max(out.size() * 2, written + lzwOutputSlack)));
            output = out.data();
            roomy = out.size() - lzwOutputSlack;
        }
        unsigned code = 0;
        if (!input.take(codeBits, code)) {
            return LzwStatus::OutOfData;
        }
        if (code == clearCode_) {
            nextFree = endCode_ + 1;
            codeBits = literalBits_ + 1;
            previousLength = 0;
            continue;
        }
        if (code == endCode_) {
            return LzwStatus::End;
        }
        std::uint8_t* const target = output + written;
        std::size_t length = 1;
        if (code < clearCode_) {
            *target = static_cast<std::uint8_t>(code);
        } else if (previousLength == 0) {
            return LzwStatus::BadCode;  // the first code after a clear must be a literal
        } else if (code < nextFree) {
            // Written before, wholly before `target`: the copies never overlap.
            const Entry entry = table_[code];
            length = entry.length;
            if (length <= 16) {
                std::uint8_t chunk[16];
                std::memcpy(chunk, output + entry.start, 16);
                std::memcpy(target, chunk, 16);
            } else {
                std::memcpy(target, output + entry.start, length);
            }
        } else if (code == nextFree) {
            // The code this very step defines: the previous string and its own first byte.
            length = previousLength + 1;
            std::memmove(target, output + previousStart, previousLength);
            target[previousLength] = output[previousStart];
        } else {
            return LzwStatus::BadCode;
        }
        // The new entry is the previous string followed by this string's first byte: both
        // were written one after the other, so the entry is a run of the output too.
        if (previousLength != 0 && nextFree < static_cast<unsigned>(tableSize)) {
            table_[nextFree] = {static_cast<std::uint32_t>(previousStart),
                                static_cast<std::uint32_t>(previousLength + 1)};
            ++nextFree;
            // A full table stays as it is, at 12 bits, until the next clear code.
            if (nextFree == (1u << codeBits) && codeBits < maxCodeBits) {
                ++codeBits;
            }
        }
        previousStart = written;
        previousLength = length;
        written += length;
    }
    return LzwStatus::Done;
}

}  // namespace pictures
