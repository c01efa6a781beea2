// Reading an open file to its end within a limit, so that a file that grows while it is read
// (or lied about its size) never costs more than the limit.
#pragma once

#include <cstddef>
#include <string>

namespace files {

enum class ReadEnd {
    Whole,     // the file's end was reached within the limit
    TooLarge,  // the file holds more than the limit
    Failed,    // a read failed: errno says why
};

// Reads from the file behind `fd`, from its current offset, appending to `bytes` until `bytes`
// holds `count` bytes or the file ends. False when a read failed (errno says why).
bool readUpTo(int fd, std::size_t count, std::string& bytes);

// Reads the rest of the file behind `fd`, from its current offset, appending to `bytes`, so
// that `bytes` holds at most `limit` bytes. `expectedSize` is the whole file's size as fstat
// gave it, so that a file that keeps its size is read into one allocation; the file may have
// grown or shrunk since: what is there now counts. After TooLarge, `bytes` holds `limit` bytes
// and one more.
ReadEnd readToEnd(int fd, std::size_t limit, std::size_t expectedSize, std::string& bytes);

}  // namespace files
