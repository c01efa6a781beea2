// Every limit of the card service in one place: the options' defaults, the HTTP side, the
// request parsers and the avatar decoding read them from here, so that no two can drift.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace server::limits {

// Request line and headers.
inline constexpr std::size_t headerBytes = 8 * 1024;
// A POST body (--max-upload): a phone photo with room to spare.
inline constexpr std::size_t uploadBytes = 10 * 1024 * 1024;
// All request bodies held in memory at once (--max-body-memory). Past it a new body is refused
// with 503 before any of it is read: a thousand connections each promising ten megabytes must
// not be able to take the machine's memory.
inline constexpr std::size_t bodyMemoryBytes = 64 * 1024 * 1024;

// Connections, and the renders waiting or running (--max-connections, --max-queue).
inline constexpr int connections = 1024;
inline constexpr int queuedRenders = 256;
// Uploaded avatars are decoded on a pool of their own (--upload-threads), with a short queue
// (--max-upload-queue, waiting and running): past it 429.
inline constexpr int uploadThreads = 1;
inline constexpr int queuedUploads = 8;

// The largest avatar in pixels (--max-avatar-pixels), checked from the picture's header before
// anything is allocated: a 24-megapixel phone photo passes, a header that declares 10000 x 10000
// in a few bytes does not.
inline constexpr std::uint64_t avatarPixels = 25'000'000;
// Avatar files in the forum's folder are read whole; a larger file is not read.
inline constexpr std::size_t avatarFileBytes = 32 * 1024 * 1024;

// One text row of the card: it shows about 20 characters; anything much longer is a mistake
// or an attack.
inline constexpr std::size_t textBytes = 256;
// An avatar is a path inside the forum's avatar folder: PATH_MAX-sized names are not avatars.
inline constexpr std::size_t avatarPathBytes = 1024;

// Forms with more parts, or a part with a longer header block, are not ours.
inline constexpr std::size_t formParts = 32;
inline constexpr std::size_t partHeaderBytes = 4096;

// Timeouts (--read-timeout, --write-timeout, --idle-timeout).
inline constexpr std::chrono::milliseconds readTimeout{10'000};
inline constexpr std::chrono::milliseconds writeTimeout{10'000};
inline constexpr std::chrono::milliseconds idleTimeout{30'000};

// How long a card may be kept (--max-age), and how long one drawn with the default avatar
// because the named file is not there yet.
inline constexpr long long maxAgeSeconds = 24 * 60 * 60;
inline constexpr long long missingAvatarMaxAgeSeconds = 60;

}  // namespace server::limits
