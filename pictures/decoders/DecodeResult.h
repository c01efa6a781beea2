// What every decoder gives back: a picture, or none and the reason.
#pragma once

#include <optional>
#include <utility>

#include "pictures/decoders/DecodeError.h"
#include "raster/Picture.h"

namespace pictures {

struct DecodeResult {
    std::optional<raster::Picture> picture;
    DecodeError error = DecodeError::Internal;
    // The data ended early; the picture is what arrived, padded as libjpeg pads it (grey).
    // Only a JPEG gives a picture from data cut short: every other kind fails (Truncated).
    bool truncated = false;
};

inline DecodeResult decodeFailure(DecodeError error) {
    DecodeResult result;
    result.error = error;
    return result;
}

inline DecodeResult decodeSuccess(raster::Picture&& picture) {
    DecodeResult result;
    result.picture = std::move(picture);
    result.error = DecodeError::Ok;
    return result;
}

}  // namespace pictures
