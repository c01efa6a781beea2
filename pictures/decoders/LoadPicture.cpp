/*
 * Decodes a picture from memory or from a file by telling its kind from the first bytes and
 * handing the data to that kind's decoder. For a file, it opens the file within maxFileBytes,
 * reads only the head, detects the kind, and then reads the rest. With a memo, it looks up the
 * bytes and drawn size before decoding and keeps each fresh result. decodeBytes passes the
 * caller's pixel budget on, while file decoding uses the default budget. The load functions drop
 * the error and return only the picture.
 */
#include "pictures/decoders/LoadPicture.h"

#include "pictures/decoders/BmpDecoder.h"
#include "pictures/decoders/DecodeMemo.h"
#include "pictures/decoders/FileBytes.h"
#include "pictures/decoders/GifDecoder.h"
#include "pictures/decoders/IconDecoder.h"
#include "pictures/decoders/JpegDecoder.h"
#include "pictures/decoders/PcxDecoder.h"
#include "pictures/decoders/PictureKindDetection.h"
#include "pictures/decoders/PngDecoder.h"

namespace pictures {

namespace {

// The kind of data from their first bytes; Ok when they select one.
DecodeError detectKind(std::span<const std::uint8_t> head, raster::PictureKind& kind) {
    // An empty source is tested first, so zero bytes report EmptySource rather than TooShort.
    if (head.empty()) {
        return DecodeError::EmptySource;
    }
    if (head.size() < kindBytes) {
        return DecodeError::TooShort;
    }
    const std::optional<raster::PictureKind> detected = detectPictureKind(head);
    if (!detected) {
        return DecodeError::UnknownKind;
    }
    kind = *detected;
    return DecodeError::Ok;
}

DecodeResult decodeKind(raster::PictureKind kind, std::span<const std::uint8_t> bytes,
                        DrawnSize drawnSize, std::uint64_t maxPixels = maxPicturePixels) {
    DecodeResult result;
    // Only the JPEG decoder takes the drawn size; the icon and PNG decoders also receive the
    // detected kind, because one case serves two kinds.
    switch (kind) {
        case raster::PictureKind::Jpeg:
            result = decodeJpeg(bytes, drawnSize, maxPixels);
            break;
        case raster::PictureKind::Bmp:
            result = decodeBmp(bytes, maxPixels);
            break;
        case raster::PictureKind::Ico:
        case raster::PictureKind::Cur:
            result = decodeIcon(bytes, kind, maxPixels);
            break;
        case raster::PictureKind::Gif:
            result = decodeGif(bytes, maxPixels);
            break;
        case raster::PictureKind::Pcx8:
        case raster::PictureKind::Pcx1:
            result = decodePcx(bytes, maxPixels);
            break;
        case raster::PictureKind::Png:
            result = decodePng(bytes, kind, maxPixels);
            break;
    }
    // The first bytes alone decide the kind; a decoder that disagrees is a bug.
    if (result.picture && result.picture->kind != kind) {
        return decodeFailure(DecodeError::Internal);
    }
    return result;
}

// A null memo decodes every time; decodeFile passes either null or the address of the caller's
// memo.
DecodeResult decodeFileKeeping(const std::string& path, DrawnSize drawnSize, DecodeMemo* memo) {
    PictureFile file;
    if (DecodeError error = file.open(path, maxFileBytes); error != DecodeError::Ok) {
        return decodeFailure(error);
    }
    if (DecodeError error = file.readHead(headBytes); error != DecodeError::Ok) {
        return decodeFailure(error);
    }
    // The rest of a file of no known kind is never read.
    raster::PictureKind kind{};
    if (DecodeError error = detectKind(file.head(), kind); error != DecodeError::Ok) {
        return decodeFailure(error);
    }
    // The whole file must be in memory before the memo lookup, because the memo is keyed by the
    // bytes themselves as well as the drawn size.
    if (DecodeError error = file.readRest(); error != DecodeError::Ok) {
        return decodeFailure(error);
    }
    if (memo == nullptr) {
        return decodeKind(kind, file.bytes(), drawnSize);
    }
    if (std::optional<DecodeResult> kept = memo->find(file.bytes(), drawnSize)) {
        // On a hit, the kept result is moved out of the optional the memo returned, so nothing is
        // decoded.
        return std::move(*kept);
    }
    DecodeResult result = decodeKind(kind, file.bytes(), drawnSize);
    // The result is handed to the memo whether or not it holds a picture, so a failed decode is
    // passed on too.
    memo->keep(file.bytes(), drawnSize, result);
    return result;
}

}  // namespace

DecodeResult decodeBytes(std::span<const std::uint8_t> bytes, DrawnSize drawnSize,
                         std::uint64_t maxPixels) {
    raster::PictureKind kind{};
    // The head is at most headBytes of the span; a span shorter than that is passed whole, and
    // detectKind then decides between TooShort and Ok by kindBytes.
    if (DecodeError error = detectKind(bytes.first(std::min(bytes.size(), headBytes)), kind);
        error != DecodeError::Ok) {
        return decodeFailure(error);
    }
    return decodeKind(kind, bytes, drawnSize, maxPixels);
}

DecodeResult decodeFile(const std::string& path, DrawnSize drawnSize) {
    return decodeFileKeeping(path, drawnSize, nullptr);
}

DecodeResult decodeFile(const std::string& path, DrawnSize drawnSize, DecodeMemo& memo) {
    return decodeFileKeeping(path, drawnSize, &memo);
}

std::optional<raster::Picture> loadPictureFile(const std::string& fileName, DrawnSize drawnSize) {
    return decodeFile(fileName, drawnSize).picture;
}

std::optional<raster::Picture> loadPictureBytes(std::span<const std::uint8_t> bytes) {
    return decodeBytes(bytes).picture;
}

}  // namespace pictures
