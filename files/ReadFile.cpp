#include "files/ReadFile.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

namespace files {

namespace {

// How much the buffer grows by when a file is found longer than expected.
constexpr std::size_t growthBytes = 64 * 1024;

enum class Fill { Full, End, Failed };

// Reads until `bytes` holds `capacity` bytes or the file ends; `bytes` keeps what was read.
Fill fill(int fd, std::size_t capacity, std::string& bytes) {
    std::size_t filled = bytes.size();
    bytes.resize(std::max(capacity, filled));
    Fill result = Fill::Full;
    while (filled < capacity) {
        const ssize_t got = ::read(fd, bytes.data() + filled, capacity - filled);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            result = got == 0 ? Fill::End : Fill::Failed;
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    bytes.resize(filled);
    return result;
}

}  // namespace

bool readUpTo(int fd, std::size_t count, std::string& bytes) {
    return fill(fd, count, bytes) != Fill::Failed;
}

ReadEnd readToEnd(int fd, std::size_t limit, std::size_t expectedSize, std::string& bytes) {
    const std::size_t beyondLimit =
        std::min(limit, std::numeric_limits<std::size_t>::max() - 1) + 1;
    // One byte beyond the expected size tells whether the file has grown since.
    std::size_t capacity = std::min(std::max(expectedSize, bytes.size()) + 1, beyondLimit);
    for (;;) {
        const Fill filled = fill(fd, capacity, bytes);
        if (filled == Fill::Failed) {
            return ReadEnd::Failed;
        }
        if (bytes.size() > limit) {
            return ReadEnd::TooLarge;
        }
        if (filled == Fill::End) {
            return ReadEnd::Whole;
        }
        capacity = std::min(capacity + growthBytes, beyondLimit);
    }
}

}  // namespace files
