// Reading a picture file safely: only regular files are read, only up to a size limit, the
// first bytes before the rest (so that a file of no known kind costs a few bytes, not its
// whole size), and every byte once.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "files/FileHandle.h"
#include "pictures/decoders/DecodeError.h"

namespace pictures {

class PictureFile {
  public:
    PictureFile() = default;
    PictureFile(const PictureFile&) = delete;
    PictureFile& operator=(const PictureFile&) = delete;

    // Opens the regular file at `path`. A folder, FIFO, device or socket gives NotRegularFile
    // at once: it is never opened for reading, and opening never blocks (a FIFO without a
    // writer would otherwise wait forever). A file above `maxBytes` gives FileTooLarge.
    DecodeError open(const std::string& path, std::uint64_t maxBytes);

    // Reads the first `count` bytes (fewer when the file is shorter) into head().
    DecodeError readHead(std::size_t count);
    std::span<const std::uint8_t> head() const { return bytes(); }

    // Reads the rest of the file after the head, so that bytes() holds all of it. The file
    // may have grown or shrunk since it was opened: what is there now counts, within the
    // size limit.
    DecodeError readRest();
    std::span<const std::uint8_t> bytes() const {
        return {reinterpret_cast<const std::uint8_t*>(bytes_.data()), bytes_.size()};
    }

  private:
    files::FileHandle file_;
    std::uint64_t maxBytes_ = 0;
    std::uint64_t sizeAtOpen_ = 0;
    std::string bytes_;
};

}  // namespace pictures
