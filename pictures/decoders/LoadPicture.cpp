#include "pictures/decoders/LoadPicture.h"

#include <vector>

#include "pictures/decoders/BmpDecoder.h"
#include "pictures/decoders/FileBytes.h"
#include "pictures/decoders/GifDecoder.h"
#include "pictures/decoders/IconDecoder.h"
#include "pictures/decoders/JpegDecoder.h"
#include "pictures/decoders/PcxDecoder.h"
#include "pictures/decoders/PictureKindDetection.h"

namespace pictures {

DecodeResult decodeBytes(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) {
        return decodeFailure(DecodeError::EmptySource);
    }
    if (bytes.size() < kindBytes) {
        return decodeFailure(DecodeError::TooShort);
    }
    const std::optional<raster::PictureKind> kind = detectPictureKind(bytes);
    if (!kind) {
        return decodeFailure(DecodeError::UnknownKind);
    }
    DecodeResult result;
    switch (*kind) {
        case raster::PictureKind::Jpeg:
            result = decodeJpeg(bytes);
            break;
        case raster::PictureKind::Bmp:
            result = decodeBmp(bytes);
            break;
        case raster::PictureKind::Ico:
        case raster::PictureKind::Cur:
            result = decodeIcon(bytes, *kind);
            break;
        case raster::PictureKind::Gif:
            result = decodeGif(bytes);
            break;
        case raster::PictureKind::Pcx8:
        case raster::PictureKind::Pcx1:
            result = decodePcx(bytes);
            break;
    }
    // The first bytes alone decide the kind; a decoder that disagrees is a bug.
    if (result.picture && result.picture->kind != *kind) {
        return decodeFailure(DecodeError::Internal);
    }
    return result;
}

DecodeResult decodeFile(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    if (DecodeError error = readFileBytes(path, maxFileBytes, bytes); error != DecodeError::Ok) {
        return decodeFailure(error);
    }
    return decodeBytes(bytes);
}

std::optional<raster::Picture> loadPictureFile(const std::string& fileName) {
    return decodeFile(fileName).picture;
}

std::optional<raster::Picture> loadPictureBytes(std::span<const std::uint8_t> bytes) {
    return decodeBytes(bytes).picture;
}

}  // namespace pictures
