/*
 * Builds a card's ETag by feeding the program version, format, template number, every row, the
 * avatar path and the avatar identity, in that fixed order, to two FNV-1a hashes, then prints both
 * 64-bit values as 32 hex digits in quotes. ifNoneMatchHolds checks that tag against each
 * comma-separated entry of an If-None-Match header, ignoring any W/ prefix on either side.
 */
#include "server/request/EntityTag.h"

#include <cstdint>
#include <cstdio>

#include "server/request/Fnv1a.h"
#include "server/request/HeaderText.h"

namespace server {

namespace {

// FNV-1a over each field with its length before it, so that no two lists of fields feed the
// same bytes; two seeds give 128 bits.
class TagHash {
  public:
    void add(std::string_view text) {
        // The length goes first as eight bytes, low byte first: ("ab", "") and ("a", "b") feed
        // different bytes, and an empty field still adds eight zero bytes.
        const std::uint64_t length = text.size();
        for (int shift = 0; shift < 64; shift += 8) {
            addByte(static_cast<unsigned char>(length >> shift));
        }
        for (const char c : text) {
            addByte(static_cast<unsigned char>(c));
        }
    }

    std::string quotedHex() const {
        // A quote, 32 hex digits, a quote and the NUL make 35 bytes, within 40.
        char text[40];
        std::snprintf(text, sizeof text, "\"%016llx%016llx\"",
                      static_cast<unsigned long long>(a_.value()),
                      static_cast<unsigned long long>(b_.value()));
        return text;
    }

  private:
    void addByte(unsigned char byte) {
        a_.add(byte);
        // b_ sees each byte altered by the XOR and starts from another seed, so the two halves
        // differ.
        b_.add(static_cast<unsigned char>(byte ^ 0x5c));
    }

    Fnv1a a_;
    Fnv1a b_{0x84222325cbf29ce4ull};
};

std::string_view withoutWeakPrefix(std::string_view tag) {
    // substr(0, 2) is safe on tags shorter than two characters.
    return tag.substr(0, 2) == "W/" ? tag.substr(2) : tag;
}

}  // namespace

std::string cardEntityTag(const CardFields& fields, CardFormat format,
                          std::string_view avatarIdentity, std::string_view programVersion) {
    TagHash hash;
    hash.add(programVersion);
    hash.add(format == CardFormat::Png ? "png" : "bmp");
    hash.add(std::to_string(fields.templateNumber));
    for (const std::string& text : fields.texts) {
        hash.add(text);
    }
    hash.add(fields.avatar);
    hash.add(avatarIdentity);
    return hash.quotedHex();
}

bool ifNoneMatchHolds(std::string_view header, std::string_view tag) {
    if (trimmed(header) == "*") {
        return true;
    }
    std::size_t start = 0;
    // With no comma, end is the header's size and start moves past it, ending the loop; each entry
    // is trimmed before comparing.
    while (start <= header.size()) {
        const std::size_t comma = header.find(',', start);
        const std::size_t end = comma == std::string_view::npos ? header.size() : comma;
        if (withoutWeakPrefix(trimmed(header.substr(start, end - start))) ==
            withoutWeakPrefix(tag)) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

}  // namespace server
