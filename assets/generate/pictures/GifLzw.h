// GIF's LZW compression, for the built-in pictures and for the test fixtures: codes from
// minimumCodeSize + 1 up to 12 bits, least significant bit first, a clear code first and each
// time the table fills.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pictures_gen {

// Packs codes of varying widths into bytes, least significant bit first.
class LzwBitPacker {
  public:
    explicit LzwBitPacker(std::vector<std::uint8_t>& out) : out_(out) {}
    void put(int code, int width) {
        bits_ |= std::uint32_t(code) << count_;
        count_ += width;
        while (count_ >= 8) {
            out_.push_back(std::uint8_t(bits_ & 0xFF));
            bits_ >>= 8;
            count_ -= 8;
        }
    }
    void flush() {
        if (count_ > 0) {
            out_.push_back(std::uint8_t(bits_ & 0xFF));
        }
        bits_ = 0;
        count_ = 0;
    }

  private:
    std::vector<std::uint8_t>& out_;
    std::uint32_t bits_ = 0;
    int count_ = 0;
};

// The LZW data of one image's colour indices (each below 2 ^ minimumCodeSize).
inline std::vector<std::uint8_t> compressLzw(const std::vector<std::uint8_t>& indices,
                                             int minimumCodeSize = 8) {
    constexpr int maxCodes = 4096;
    const int clearCode = 1 << minimumCodeSize;
    const int endCode = clearCode + 1;
    std::vector<std::uint8_t> data;
    LzwBitPacker packer(data);
    // child[code * 256 + index]: the code of string `code` followed by `index`, 0 when absent.
    std::vector<std::uint16_t> child(std::size_t(maxCodes) * 256, 0);
    int width = minimumCodeSize + 1;
    int lastCode = endCode;
    packer.put(clearCode, width);
    if (indices.empty()) {
        packer.put(endCode, width);
        packer.flush();
        return data;
    }
    int current = indices.front();
    for (std::size_t i = 1; i < indices.size(); ++i) {
        const int next = indices[i];
        const std::uint16_t known = child[std::size_t(current) * 256 + next];
        if (known != 0) {
            current = known;
            continue;
        }
        packer.put(current, width);
        child[std::size_t(current) * 256 + next] = std::uint16_t(++lastCode);
        // A reader grows its code width when its table reaches the next power of two, one
        // code after the writer adds that entry.
        if (lastCode >= (1 << width) && width < 12) {
            ++width;
        }
        if (lastCode == maxCodes - 1) {
            packer.put(clearCode, width);
            std::fill(child.begin(), child.end(), 0);
            width = minimumCodeSize + 1;
            lastCode = endCode;
        }
        current = next;
    }
    packer.put(current, width);
    packer.put(endCode, width);
    packer.flush();
    return data;
}

}  // namespace pictures_gen
