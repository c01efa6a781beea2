// loadPicture: encoded picture data, from a file or from memory, to a Picture.
//
// The kind is told by the first bytes alone (never by a file name): JPEG, BMP, ICO, CUR, GIF,
// 8-bit and 1-bit PCX, PNG. Every failure gives none; decodeFile and decodeBytes also say why.
// Hostile data are expected: nothing here trusts a header's sizes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "pictures/decoders/DecodeError.h"
#include "pictures/decoders/DecodeResult.h"
#include "pictures/decoders/DrawnSize.h"
#include "pictures/decoders/PictureSize.h"
#include "raster/Picture.h"

namespace pictures {

// Files above this size are refused without being read.
inline constexpr std::uint64_t maxFileBytes = 256ull * 1024 * 1024;

// With a drawn size, a JPEG far larger than it comes smaller (DrawnSize.h); without one, and
// for every other kind, the picture comes at its full size.
DecodeResult decodeFile(const std::string& path, DrawnSize drawnSize = {});
class DecodeMemo;

// As above, reading the file every time but decoding it only when its bytes or the drawn size
// differ from the last ones `memo` kept (DecodeMemo.h). Safe from several threads.
DecodeResult decodeFile(const std::string& path, DrawnSize drawnSize, DecodeMemo& memo);

// `maxPixels` is the caller's pixel budget (at most maxPicturePixels; a larger one counts as
// that): a picture whose header declares more pixels than that, width x height of the whole
// picture, gives TooManyPixels before anything is allocated. For a GIF the logical screen
// counts, for an icon or cursor the image chosen from its directory, for a JPEG its full
// size, not the smaller one it is decoded at for the drawn size. With the default budget a
// JPEG decoded smaller may declare more: only what is decoded is held to maxPicturePixels
// (the window shows a very large photo scaled down, as decodeFile does).
DecodeResult decodeBytes(std::span<const std::uint8_t> bytes, DrawnSize drawnSize = {},
                         std::uint64_t maxPixels = maxPicturePixels);

std::optional<raster::Picture> loadPictureFile(const std::string& fileName,
                                               DrawnSize drawnSize = {});
std::optional<raster::Picture> loadPictureBytes(std::span<const std::uint8_t> bytes);

}  // namespace pictures
