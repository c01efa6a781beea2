#include "pictures/decoders/FileBytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace pictures {

namespace {

// How much a buffer grows by when a file is found longer than it was at opening.
constexpr std::size_t growthBytes = 64 * 1024;

}  // namespace

PictureFile::~PictureFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

DecodeError PictureFile::open(const std::string& path, std::uint64_t maxBytes) {
    if (path.empty()) {
        return DecodeError::EmptySource;
    }
    maxBytes_ = maxBytes;
    // Looked at before opening, so that devices are never opened at all; checked again on
    // the open file in case the path changed in between.
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return DecodeError::CannotOpen;
    }
    if (!S_ISREG(status.st_mode)) {
        return DecodeError::NotRegularFile;
    }
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        return DecodeError::CannotOpen;
    }
    if (::fstat(fd_, &status) != 0) {
        return DecodeError::CannotOpen;
    }
    if (!S_ISREG(status.st_mode)) {
        return DecodeError::NotRegularFile;
    }
    sizeAtOpen_ = static_cast<std::uint64_t>(status.st_size);
    if (sizeAtOpen_ > maxBytes) {
        return DecodeError::FileTooLarge;
    }
    return DecodeError::Ok;
}

void PictureFile::grow(std::size_t capacity) {
    if (capacity <= capacity_) {
        return;
    }
    // Not value-initialised: every byte is read into before it is looked at.
    std::unique_ptr<std::uint8_t[]> larger =
        std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
    if (size_ > 0) {
        std::memcpy(larger.get(), buffer_.get(), size_);
    }
    buffer_ = std::move(larger);
    capacity_ = capacity;
}

// Reads until `capacity` bytes are held or the file ends.
DecodeError PictureFile::readInto(std::size_t capacity) {
    grow(capacity);
    while (size_ < capacity && !atEnd_) {
        const ssize_t got = ::read(fd_, buffer_.get() + size_, capacity - size_);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return DecodeError::CannotOpen;
        }
        if (got == 0) {
            atEnd_ = true;
        }
        size_ += static_cast<std::size_t>(got);
    }
    return DecodeError::Ok;
}

DecodeError PictureFile::readHead(std::size_t count) {
    if (fd_ < 0) {
        return DecodeError::CannotOpen;
    }
    return readInto(count);
}

DecodeError PictureFile::readRest() {
    if (fd_ < 0) {
        return DecodeError::CannotOpen;
    }
    // One byte beyond the size at opening tells whether the file has grown since.
    std::size_t capacity =
        static_cast<std::size_t>(std::max<std::uint64_t>(sizeAtOpen_, size_)) + 1;
    for (;;) {
        if (DecodeError error = readInto(capacity); error != DecodeError::Ok) {
            return error;
        }
        if (size_ > maxBytes_) {
            return DecodeError::FileTooLarge;
        }
        if (atEnd_) {
            return DecodeError::Ok;
        }
        capacity = static_cast<std::size_t>(
            std::min<std::uint64_t>(std::uint64_t{capacity} + growthBytes, maxBytes_ + 1));
    }
}

}  // namespace pictures
