// FNV-1a, 64 bits: a fast hash for the tags that only have to change when the bytes do (the
// page's files, the cards' ETags). Not for anything a stranger must not be able to collide.
#pragma once

#include <cstdint>
#include <string_view>

namespace server {

class Fnv1a {
  public:
    static constexpr std::uint64_t offsetBasis = 0xcbf29ce484222325ull;
    static constexpr std::uint64_t prime = 0x100000001b3ull;

    // Another seed than the offset basis gives an independent hash of the same bytes.
    constexpr explicit Fnv1a(std::uint64_t seed = offsetBasis) : hash_(seed) {}

    constexpr void add(unsigned char byte) { hash_ = (hash_ ^ byte) * prime; }

    constexpr void add(std::string_view bytes) {
        for (const char c : bytes) {
            add(static_cast<unsigned char>(c));
        }
    }

    constexpr std::uint64_t value() const { return hash_; }

  private:
    std::uint64_t hash_;
};

}  // namespace server
