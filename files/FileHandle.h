// An open file descriptor, closed with its owner.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <utility>

namespace files {

class FileHandle {
  public:
    FileHandle() = default;
    explicit FileHandle(int fd) : fd_(fd) {}
    FileHandle(FileHandle&& other) noexcept : fd_(other.release()) {}
    FileHandle& operator=(FileHandle&& other) noexcept {
        if (this != &other) {
            closeQuietly();
            fd_ = other.release();
        }
        return *this;
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() { closeQuietly(); }

    int fd() const { return fd_; }
    bool isOpen() const { return fd_ >= 0; }

    // The descriptor, which the caller now closes.
    int release() { return std::exchange(fd_, -1); }

    // 0, or the error of the close, which reports data that never reached the disk.
    int close() { return ::close(release()) == 0 ? 0 : errno; }

  private:
    void closeQuietly() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }

    int fd_ = -1;
};

}  // namespace files
