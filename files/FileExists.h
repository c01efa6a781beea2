// The entry test behind the avatar: does any file-system entry match a path?
#pragma once

#include <string>
#include <string_view>

namespace files {

// True when at least one entry (file, folder, or any other kind) matches path, given in the
// bytes the file system takes. Only the last component may hold wildcards: "*" stands for any
// run of characters, "?" for exactly one; every other character, "[" included, stands for
// itself, and case counts. A path without wildcards names the entry itself, not what a symbolic
// link points to, so a dangling link still counts. A relative path is looked up against the
// current directory; an empty one, or one holding a NUL byte, matches nothing.
bool fileExists(const std::string& path);

// Whether name matches mask, with the wildcards of fileExists. Both are read as UTF-8, a
// character being one code point; a byte that is no part of valid UTF-8 counts as a character
// of its own, so that any name the file system holds can be matched.
bool matchesWildcard(std::string_view mask, std::string_view name);

}  // namespace files
