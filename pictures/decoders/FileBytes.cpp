/*
 * Implements PictureFile's reading in the order open, readHead, readRest, all filling one byte
 * buffer. open checks the path, keeps the size limit and the size seen at open for readRest, and
 * refuses anything but a regular file. readHead and readRest fail with CannotOpen when open has
 * not succeeded.
 */
#include "pictures/decoders/FileBytes.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

#include "files/ReadFile.h"

namespace pictures {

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
    // O_CLOEXEC keeps the descriptor out of any program started later by exec.
    file_ = files::FileHandle(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!file_.isOpen()) {
        return DecodeError::CannotOpen;
    }
    if (::fstat(file_.fd(), &status) != 0) {
        return DecodeError::CannotOpen;
    }
    if (!S_ISREG(status.st_mode)) {
        return DecodeError::NotRegularFile;
    }
    sizeAtOpen_ = static_cast<std::uint64_t>(status.st_size);
    // A file of exactly maxBytes is accepted.
    if (sizeAtOpen_ > maxBytes) {
        return DecodeError::FileTooLarge;
    }
    return DecodeError::Ok;
}

DecodeError PictureFile::readHead(std::size_t count) {
    if (!file_.isOpen() || !files::readUpTo(file_.fd(), count, bytes_)) {
        return DecodeError::CannotOpen;
    }
    return DecodeError::Ok;
}

DecodeError PictureFile::readRest() {
    if (!file_.isOpen()) {
        return DecodeError::CannotOpen;
    }
    // Clamped before the cast so a 64-bit limit cannot wrap on a 32-bit size_t, e.g. 2^33 becomes
    // SIZE_MAX.
    const auto limit = static_cast<std::size_t>(std::min<std::uint64_t>(maxBytes_, SIZE_MAX));
    switch (files::readToEnd(file_.fd(), limit, static_cast<std::size_t>(sizeAtOpen_), bytes_)) {
        case files::ReadEnd::Whole:
            return DecodeError::Ok;
        case files::ReadEnd::TooLarge:
            return DecodeError::FileTooLarge;
        case files::ReadEnd::Failed:
            break;
    }
    // Failed, and any value the switch does not name, are reported as CannotOpen.
    return DecodeError::CannotOpen;
}

}  // namespace pictures
