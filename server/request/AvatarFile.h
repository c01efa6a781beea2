// Avatar files inside the forum's avatar folder, opened so that no name can reach a file
// outside it: not with "..", not through a symbolic link, not by a race with a rename.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <optional>
#include <string>

#include "files/FileHandle.h"

namespace server {

enum class AvatarLookup {
    Opened,   // `fd` and `info` are the file's (it may still be a folder or give no picture)
    Missing,  // no such entry: the window draws the default avatar then
    Outside,  // the name leads out of the folder
    Failed,   // another error: `error` holds errno
};

struct OpenedAvatar {
    AvatarLookup lookup = AvatarLookup::Failed;
    files::FileHandle fd;
    struct stat info {};
    int error = 0;
};

// The avatar folder, opened once: `path` must name a folder.
std::optional<files::FileHandle> openAvatarFolder(const std::string& path);

// Opens `relative` (already checked by avatarPathProblem) beneath `folder`. A FIFO or device is
// opened without blocking and never read.
OpenedAvatar openAvatar(int folder, const std::string& relative);

// What makes the file the same file: the cache tag changes when it is replaced or rewritten.
std::string fileIdentity(const struct stat& info);

enum class AvatarRead { Read, NotRegularFile, TooLarge, Failed };

// The whole regular file behind `fd`, up to `limit` bytes.
AvatarRead readAvatar(const OpenedAvatar& avatar, std::size_t limit, std::string& bytes);

}  // namespace server
