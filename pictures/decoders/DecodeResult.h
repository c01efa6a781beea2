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
};

inline DecodeResult decodeFailure(DecodeError error) {
    return {std::nullopt, error};
}

inline DecodeResult decodeSuccess(raster::Picture&& picture) {
    return {std::move(picture), DecodeError::Ok};
}

}  // namespace pictures
