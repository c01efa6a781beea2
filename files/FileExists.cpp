#include "files/FileExists.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstddef>
#include <memory>
#include <vector>

namespace files {

namespace {

// A byte outside valid UTF-8 becomes a value past the last code point, distinct for each byte
// value: it matches the same stray byte and nothing else.
constexpr char32_t strayByteBase = 0x110000;

constexpr bool isContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The length of the valid UTF-8 sequence that starts at text[at] and its code point; a length of
// 0 when no valid sequence starts there (overlong forms and surrogates included).
std::size_t decodeOne(std::string_view text, std::size_t at, char32_t& point) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    char32_t least = 0;  // the smallest code point that needs this length
    if (lead < 0x80) {
        point = lead;
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        point = lead & 0x1F;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        point = lead & 0x0F;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        point = lead & 0x07;
        least = 0x10000;
    } else {
        return 0;
    }
    if (text.size() - at < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[at + i]);
        if (!isContinuation(byte)) {
            return 0;
        }
        point = (point << 6) | (byte & 0x3F);
    }
    const bool surrogate = point >= 0xD800 && point <= 0xDFFF;
    return point < least || point > 0x10FFFF || surrogate ? 0 : length;
}

std::vector<char32_t> characters(std::string_view text) {
    std::vector<char32_t> result;
    result.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        char32_t point = 0;
        const std::size_t length = decodeOne(text, at, point);
        if (length == 0) {
            result.push_back(strayByteBase + static_cast<unsigned char>(text[at]));
            ++at;
        } else {
            result.push_back(point);
            at += length;
        }
    }
    return result;
}

bool hasWildcard(std::string_view text) {
    return text.find_first_of("*?") != std::string_view::npos;
}

bool entryExists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// Matches character by character, so that "?" stands for one character outside the BMP too.
bool matchCharacters(const std::vector<char32_t>& mask, const std::vector<char32_t>& name) {
    std::size_t m = 0;
    std::size_t n = 0;
    std::size_t starMask = 0;  // position after the last "*" seen, for backtracking
    std::size_t starName = 0;
    bool sawStar = false;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == U'?' || mask[m] == name[n])) {
            ++m;
            ++n;
        } else if (m < mask.size() && mask[m] == U'*') {
            starMask = ++m;
            starName = n;
            sawStar = true;
        } else if (sawStar) {
            m = starMask;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == U'*') {
        ++m;
    }
    return m == mask.size();
}

bool folderHasMatch(const std::string& folder, std::string_view mask) {
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), &::closedir);
    if (!dir) {
        return false;
    }
    const std::vector<char32_t> maskCharacters = characters(mask);
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        // The folder itself and its parent are no entries of the folder.
        if (name == "." || name == "..") {
            continue;
        }
        if (matchCharacters(maskCharacters, characters(name))) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool matchesWildcard(std::string_view mask, std::string_view name) {
    return matchCharacters(characters(mask), characters(name));
}

bool fileExists(const std::string& path) {
    // The system cuts a path at a NUL byte; such a text names nothing.
    if (path.empty() || path.find('\0') != std::string::npos) {
        return false;
    }
    const std::size_t slash = path.rfind('/');
    const std::string_view last = slash == std::string::npos
                                      ? std::string_view(path)
                                      : std::string_view(path).substr(slash + 1);
    if (!hasWildcard(last)) {
        return entryExists(path);
    }
    // A wildcard anywhere before the last component is an ordinary character of a folder name.
    const std::string folder =
        slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
    return folderHasMatch(folder, last);
}

}  // namespace files
