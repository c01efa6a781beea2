#include "pictures/decoders/GifDecoder.h"

#include <algorithm>
#include <vector>

#include "pictures/decoders/ByteReader.h"
#include "pictures/decoders/Lzw.h"
#include "pictures/decoders/Palette.h"
#include "pictures/decoders/PictureSize.h"

namespace pictures {

namespace {

constexpr std::size_t logicalScreenEnd = 13;  // signature, version, screen descriptor
constexpr std::uint8_t extensionIntroducer = 0x21;
constexpr std::uint8_t imageSeparator = 0x2C;
constexpr std::uint8_t trailer = 0x3B;

struct LogicalScreen {
    std::int64_t width = 0;
    std::int64_t height = 0;
    bool hasGlobalTable = false;
    Palette globalTable = blackPalette();
    std::uint8_t backgroundIndex = 0;
};

struct ImageDescriptor {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    bool interlaced = false;
    Palette colourTable = blackPalette();
};

// A table of 2 to the power of (bits 0 to 2 of `flags`, plus 1) entries of red, green, blue.
bool readColourTable(ByteReader& reader, std::uint8_t flags, Palette& table) {
    const std::size_t entries = std::size_t{2} << (flags & 0x07);
    std::span<const std::uint8_t> bytes;
    if (!reader.bytes(entries * 3, bytes)) {
        return false;
    }
    for (std::size_t i = 0; i < entries; ++i) {
        table[i] = opaqueRgb(bytes[i * 3], bytes[i * 3 + 1], bytes[i * 3 + 2]);
    }
    return true;
}

DecodeError readLogicalScreen(ByteReader& reader, LogicalScreen& screen) {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint8_t flags = 0;
    std::uint8_t aspect = 0;
    if (!reader.seek(6) || !reader.u16le(width) || !reader.u16le(height) || !reader.u8(flags) ||
        !reader.u8(screen.backgroundIndex) || !reader.u8(aspect)) {
        return DecodeError::Truncated;
    }
    screen.width = width;
    screen.height = height;
    screen.hasGlobalTable = (flags & 0x80) != 0;
    if (screen.hasGlobalTable) {
        // The table must end before the data do: a file cannot end right after it.
        if (!readColourTable(reader, flags, screen.globalTable) || reader.atEnd()) {
            return DecodeError::Truncated;
        }
    }
    return DecodeError::Ok;
}

// Sub-blocks: a length byte, that many bytes, until a length of 0.
bool skipSubBlocks(ByteReader& reader) {
    for (;;) {
        std::uint8_t length = 0;
        if (!reader.u8(length) || !reader.skip(length)) {
            return false;
        }
        if (length == 0) {
            return true;
        }
    }
}

// Walks the blocks before the first image, skipping the extensions of GIF89a, and stops on
// the image separator. Whatever follows the first image is never looked at.
DecodeError findFirstImage(ByteReader& reader) {
    for (;;) {
        std::uint8_t introducer = 0;
        if (!reader.u8(introducer)) {
            return DecodeError::Truncated;
        }
        if (introducer == imageSeparator) {
            return DecodeError::Ok;
        }
        if (introducer == trailer || introducer == 0x00) {
            return DecodeError::NoImage;
        }
        if (introducer != extensionIntroducer) {
            return DecodeError::CorruptData;
        }
        std::uint8_t label = 0;
        if (!reader.u8(label)) {
            return DecodeError::Truncated;
        }
        // Plain text, graphic control (its transparent index is not applied), comment and
        // application extensions; any other label is not a GIF we know.
        if (label != 0x01 && label != 0xF9 && label != 0xFE && label != 0xFF) {
            return DecodeError::CorruptData;
        }
        if (!skipSubBlocks(reader)) {
            return DecodeError::Truncated;
        }
    }
}

DecodeError readImageDescriptor(ByteReader& reader, const LogicalScreen& screen,
                                ImageDescriptor& image) {
    std::uint16_t left = 0;
    std::uint16_t top = 0;
    std::uint8_t flags = 0;
    if (!reader.u16le(left) || !reader.u16le(top) || !reader.u16le(image.width) ||
        !reader.u16le(image.height) || !reader.u8(flags)) {
        return DecodeError::Truncated;
    }
    image.interlaced = (flags & 0x40) != 0;
    image.colourTable = screen.globalTable;
    if ((flags & 0x80) != 0) {
        image.colourTable = blackPalette();
        if (!readColourTable(reader, flags, image.colourTable)) {
            return DecodeError::Truncated;
        }
    }
    return DecodeError::Ok;
}

// The rows of the image in the order the data hold them: top to bottom, or the four passes
// of an interlaced image (every 8th row from 0, every 8th from 4, every 4th from 2, every
// 2nd from 1).
class RowOrder {
  public:
    RowOrder(int height, bool interlaced) : height_(height), interlaced_(interlaced) {}

    // The row the next decoded row goes to, or -1 after the last.
    int next() {
        if (!interlaced_) {
            return row_ < height_ ? row_++ : -1;
        }
        static constexpr int starts[] = {0, 4, 2, 1};
        static constexpr int steps[] = {8, 8, 4, 2};
        while (pass_ < 4) {
            if (row_ < height_) {
                const int row = row_;
                row_ += steps[pass_];
                return row;
            }
            if (++pass_ < 4) {
                row_ = starts[pass_];
            }
        }
        return -1;
    }

  private:
    int height_;
    bool interlaced_;
    int pass_ = 0;
    int row_ = 0;
};

// Colours the decoded indexes row by row into the top-left of the picture, cutting off what
// lies outside it.
void colourRows(std::span<const std::uint8_t> indexes, const ImageDescriptor& image,
                raster::Picture& picture) {
    const auto imageWidth = static_cast<std::size_t>(image.width);
    const auto visibleWidth =
        std::min<std::size_t>(imageWidth, static_cast<std::size_t>(picture.width));
    const auto pictureWidth = static_cast<std::size_t>(picture.width);
    RowOrder rows(image.height, image.interlaced);
    const std::uint8_t* in = indexes.data();
    for (int row = rows.next(); row >= 0; row = rows.next(), in += imageWidth) {
        if (row >= picture.height) {
            continue;
        }
        std::uint32_t* out = picture.pixels.data() + static_cast<std::size_t>(row) * pictureWidth;
        for (std::size_t x = 0; x < visibleWidth; ++x) {
            out[x] = image.colourTable[in[x]];
        }
    }
}

// The LZW-coded indexes straight from the sub-blocks at the reader's position, then the rest
// of the sub-blocks up to their terminator (which must be there, as for every block). The
// indexes grow with what the codes give: an image whose data stop early costs what they hold,
// not what its header declares.
DecodeError decodeImageData(ByteReader& reader, std::span<const std::uint8_t> data, int literalBits,
                            const ImageDescriptor& image, std::uint64_t maxPixels,
                            std::vector<std::uint8_t>& indexes) {
    const std::uint64_t wanted = std::uint64_t{image.width} * image.height;
    if (wanted > pixelBudget(maxPixels)) {
        return DecodeError::TooManyPixels;
    }
    SubBlockBits input(data, reader.position());
    LzwDecoder lzw(literalBits);
    switch (lzw.decode(input, indexes, static_cast<std::size_t>(wanted))) {
        case LzwStatus::Done:
            break;
        case LzwStatus::BadCode:
            return DecodeError::CorruptData;
        case LzwStatus::End:
        case LzwStatus::OutOfData:
            // The codes stopped before the image's last pixel.
            return DecodeError::Truncated;
    }
    if (!input.skipToEnd()) {
        return DecodeError::Truncated;
    }
    return DecodeError::Ok;
}

}  // namespace

DecodeResult decodeGif(std::span<const std::uint8_t> data, std::uint64_t maxPixels) {
    if (data.size() <= logicalScreenEnd) {
        return decodeFailure(DecodeError::Truncated);
    }
    ByteReader reader(data);
    LogicalScreen screen;
    if (DecodeError error = readLogicalScreen(reader, screen); error != DecodeError::Ok) {
        return decodeFailure(error);
    }
    if (DecodeError error = checkPictureSize(screen.width, screen.height, maxPixels);
        error != DecodeError::Ok) {
        return decodeFailure(error);
    }
    if (DecodeError error = findFirstImage(reader); error != DecodeError::Ok) {
        return decodeFailure(error);
    }
    ImageDescriptor image;
    if (DecodeError error = readImageDescriptor(reader, screen, image); error != DecodeError::Ok) {
        return decodeFailure(error);
    }
    std::uint8_t literalBits = 0;
    if (!reader.u8(literalBits)) {
        return decodeFailure(DecodeError::Truncated);
    }
    if (!LzwDecoder::isValidLiteralBits(literalBits)) {
        return decodeFailure(DecodeError::CorruptData);
    }

    std::vector<std::uint8_t> indexes;
    if (DecodeError error = decodeImageData(reader, data, literalBits, image, maxPixels, indexes);
        error != DecodeError::Ok) {
        return decodeFailure(error);
    }
    // The picture is made only once its image has decoded whole. Outside the image it shows
    // the screen's background colour (black without a global table).
    const std::uint32_t background = screen.globalTable[screen.backgroundIndex];
    std::optional<raster::Picture> picture = allocatePicture(raster::PictureKind::Gif, screen.width,
                                                             screen.height, background, maxPixels);
    if (!picture) {
        return decodeFailure(DecodeError::Internal);
    }
    colourRows(indexes, image, *picture);
    return decodeSuccess(std::move(*picture));
}

}  // namespace pictures
