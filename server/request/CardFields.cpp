/*
 * Checks one name=value pair of a card request and stores it in CardFields. setCardField finds the
 * field by name. Text fields are checked for length, UTF-8 and control characters; template must
 * be a single digit within range; avatar must be a relative path inside the folder; format is
 * handled only when the caller passes a place to store it. A known name with a bad value returns a
 * Problem, and an unknown name is reported as such for the caller to decide.
 */
#include "server/request/CardFields.h"

#include <algorithm>
#include <cstdint>

namespace server {

namespace {

std::string tooLong(std::string_view name, std::size_t limit) {
    return std::string(name) + " is longer than " + std::to_string(limit) + " bytes";
}

// Length is checked first, so an oversized value is refused before it is scanned.
std::optional<Problem> textProblem(std::string_view name, std::string_view value) {
    const std::string field(name);
    if (value.size() > maxTextBytes) {
        return problem("field-too-long", tooLong(name, maxTextBytes), field);
    }
    if (!isValidUtf8(value)) {
        return problem("field-not-utf8", field + " is not valid UTF-8", field);
    }
    if (hasControlCharacter(value)) {
        return problem("field-control-character", field + " holds a control character", field);
    }
    return std::nullopt;
}

// Only a single digit is accepted, so "01" and "+2" are refused; "2" gives 2.
std::optional<int> templateNumberOf(std::string_view value) {
    if (value.size() != 1 || value[0] < '1' || value[0] > '0' + assets::templateCount) {
        return std::nullopt;
    }
    return value[0] - '0';
}

// The length of the UTF-8 sequence led by `lead`, 0 when no sequence starts with it.
int sequenceLength(unsigned char lead) {
    // C0 and C1 only start overlong two-byte forms, F5 and above only reach past U+10FFFF, and
    // continuation bytes 80 to BF start nothing, so all of them give 0.
    if (lead < 0x80) {
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return 4;
    }
    return 0;
}

}  // namespace

bool isValidUtf8(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        const auto lead = static_cast<unsigned char>(text[at]);
        const int length = sequenceLength(lead);
        // Also refuses a sequence cut off at the end of the text.
        if (length == 0 || text.size() - at < static_cast<std::size_t>(length)) {
            return false;
        }
        // The mask keeps the lead byte's payload bits: for C3 A9, C3 & 0x1F is 3, and (3 << 6) |
        // 0x29 gives U+00E9.
        std::uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (int i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(text[at + static_cast<std::size_t>(i)]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            code = (code << 6) | (next & 0x3F);
        }
        // The shortest form only, and no UTF-16 surrogate halves.
        constexpr std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        // E0 80 80 decodes to 0, below 0x800, so it is an overlong form and refused; ED A0 80
        // decodes to U+D800, a surrogate half, and is refused too.
        if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return false;
        }
        at += static_cast<std::size_t>(length);
    }
    return true;
}

// Scans bytes, so it assumes UTF-8 already checked: C2 is the only lead byte of U+0080 to U+009F.
// Tab and newline count as control characters.
bool hasControlCharacter(std::string_view text) {
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte < 0x20 || byte == 0x7F) {
            return true;
        }
        // U+0080 to U+009F: C2 80 to C2 9F.
        if (byte == 0xC2 && at + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[at + 1]);
            if (next >= 0x80 && next <= 0x9F) {
                return true;
            }
        }
    }
    return false;
}

// Checks run in this order: length, NUL, leading slash, ".." segments, then UTF-8 and control
// characters. The first failure names its own code.
std::optional<Problem> avatarPathProblem(std::string_view path) {
    if (path.size() > maxAvatarPathBytes) {
        return problem("avatar-path-too-long", tooLong("avatar", maxAvatarPathBytes), "avatar");
    }
    if (path.find('\0') != std::string_view::npos) {
        return problem("avatar-path-invalid", "avatar holds a NUL", "avatar");
    }
    if (!path.empty() && path.front() == '/') {
        return problem("avatar-path-absolute",
                       "avatar must be a path inside the avatar folder, not an absolute one",
                       "avatar");
    }
    // Walks the path segment by segment between slashes. "a/../b" is refused at its second
    // segment, while "./a" and "a/" pass. An empty path yields one empty segment and passes.
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (path.substr(start, end - start) == "..") {
            return problem("avatar-path-outside", "avatar must not leave the avatar folder (..)",
                           "avatar");
        }
        start = end + 1;
    }
    if (!isValidUtf8(path) || hasControlCharacter(path)) {
        return problem("avatar-path-invalid",
                       "avatar is not a UTF-8 path without control characters", "avatar");
    }
    return std::nullopt;
}

FieldOutcome setCardField(CardFields& fields, std::string_view name, std::string_view value,
                          CardFormat* format) {
    // textFieldNames' position gives the slot in fields.texts.
    for (std::size_t row = 0; row < textFieldNames.size(); ++row) {
        if (name == textFieldNames[row]) {
            if (auto found = textProblem(name, value)) {
                // Set with a problem: the name was known but its value is refused.
                return {FieldUse::Set, std::move(*found)};
            }
            fields.texts[row].assign(value);
            return {};
        }
    }
    if (name == "template") {
        const auto number = templateNumberOf(value);
        if (!number) {
            return {FieldUse::Set, problem("template-invalid",
                                           "template must be a number from 1 to " +
                                               std::to_string(assets::templateCount),
                                           "template")};
        }
        fields.templateNumber = *number;
        return {};
    }
    if (name == "avatar") {
        if (auto found = avatarPathProblem(value)) {
            return {FieldUse::Set, std::move(*found)};
        }
        fields.avatar.assign(value);
        return {};
    }
    // Without a format pointer, "format" falls through to Unknown.
    if (format && name == "format") {
        if (value == "png") {
            *format = CardFormat::Png;
        } else if (value == "bmp") {
            *format = CardFormat::Bmp;
        } else {
            return {FieldUse::Set,
                    problem("format-invalid", "format must be png or bmp", "format")};
        }
        return {};
    }
    // The field is left untouched, and the caller decides what to do with the unknown name.
    return {FieldUse::Unknown, {}};
}

}  // namespace server
