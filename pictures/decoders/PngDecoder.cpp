#include "pictures/decoders/PngDecoder.h"

#include <spng.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "pictures/decoders/Palette.h"
#include "pictures/decoders/PictureKindDetection.h"
#include "pictures/decoders/PictureSize.h"

namespace pictures {

namespace {

// No single chunk may be larger than the data we ever read; the ancillary chunks the library
// keeps (texts, profiles, after inflating them) may take this much in all.
constexpr std::size_t maxKeptChunkBytes = 8 * 1024 * 1024;
constexpr std::uint32_t maxChunkCount = 10'000;

// Deflate never inflates one byte into more than 1032 bytes: compressed image data below
// 1/1032 of what the picture needs cannot hold it, however the header describes it.
constexpr std::uint64_t deflateMaxRatio = 1032;

struct ContextDeleter {
    void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};
using Context = std::unique_ptr<spng_ctx, ContextDeleter>;

DecodeError errorFromLibrary(int code) {
    switch (code) {
        case SPNG_EUSER_WIDTH:
        case SPNG_EUSER_HEIGHT:
        case SPNG_EOVERFLOW:
        case SPNG_EMEM:
            return DecodeError::TooManyPixels;
        case SPNG_EWIDTH:
        case SPNG_EHEIGHT:
        case SPNG_EBIT_DEPTH:
        case SPNG_ECOLOR_TYPE:
        case SPNG_ECOMPRESSION_METHOD:
        case SPNG_EFILTER_METHOD:
        case SPNG_EINTERLACE_METHOD:
        case SPNG_EIHDR_SIZE:
        case SPNG_ENOIHDR:
        case SPNG_ESIGNATURE:
            return DecodeError::BadHeader;
        case SPNG_IO_EOF:
        case SPNG_EOF:
        case SPNG_EIDAT_TOO_SHORT:
            return DecodeError::Truncated;
        default:
            return DecodeError::CorruptData;
    }
}

// The bytes of all IDAT chunks, by a walk over the chunk headers alone.
std::uint64_t compressedImageBytes(std::span<const std::uint8_t> data) {
    static constexpr std::uint8_t idat[] = {'I', 'D', 'A', 'T'};
    static constexpr std::uint8_t iend[] = {'I', 'E', 'N', 'D'};
    std::uint64_t total = 0;
    std::size_t position = sizeof pngSignature;
    while (data.size() - position >= 8) {
        const std::uint8_t* header = data.data() + position;
        const std::uint64_t length = std::uint64_t{header[0]} << 24 |
                                     std::uint64_t{header[1]} << 16 |
                                     std::uint64_t{header[2]} << 8 | header[3];
        const std::uint64_t available = data.size() - position - 8;
        if (std::equal(idat, idat + 4, header + 4)) {
            total += std::min(length, available);
        } else if (std::equal(iend, iend + 4, header + 4)) {
            break;
        }
        if (length + 4 > available) {
            break;
        }
        position += static_cast<std::size_t>(8 + length + 4);
    }
    return total;
}

unsigned bitsPerPixel(const spng_ihdr& header) {
    unsigned channels = 1;
    switch (header.color_type) {
        case SPNG_COLOR_TYPE_TRUECOLOR:
            channels = 3;
            break;
        case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA:
            channels = 2;
            break;
        case SPNG_COLOR_TYPE_TRUECOLOR_ALPHA:
            channels = 4;
            break;
        default:
            break;
    }
    return channels * header.bit_depth;
}

DecodeError checkPngHeader(std::span<const std::uint8_t> data, const spng_ihdr& header,
                           std::uint64_t maxPixels) {
    if (DecodeError error = checkPictureSize(header.width, header.height, maxPixels);
        error != DecodeError::Ok) {
        return error;
    }
    // Checked before the picture is allocated, so that a huge picture in a tiny file costs
    // nothing.
    const std::optional<std::uint64_t> bits =
        checkedProduct(header.width, header.height, bitsPerPixel(header));
    if (!bits || *bits / 8 > (compressedImageBytes(data) + 1) * deflateMaxRatio) {
        return DecodeError::Truncated;
    }
    return DecodeError::Ok;
}

bool hasTransparency(spng_ctx* context, const spng_ihdr& header) {
    if (header.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA ||
        header.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA) {
        return true;
    }
    spng_trns transparency{};
    return spng_get_trns(context, &transparency) == 0;
}

// 16-bit samples to 8 bits, rounded as Qt rounds them: x / 257 to the nearest.
inline std::uint32_t eightBits(std::uint16_t sample) {
    return (std::uint32_t{sample} - (sample >> 8) + 0x80) >> 8;
}

// Adam7: the columns pass `pass` fills in each of its rows.
constexpr int passFirstColumn[] = {0, 4, 0, 2, 0, 1, 0};
constexpr int passColumnStep[] = {8, 8, 4, 4, 2, 2, 1};

// Copies the pixels of one decoded row that this row and pass define into the picture row,
// as 0xAARRGGBB.
class RowCopier {
  public:
    RowCopier(bool sixteenBits, bool interlaced, std::uint32_t width)
        : sixteenBits_(sixteenBits), interlaced_(interlaced), width_(width) {}

    void copy(const std::uint8_t* row, int pass, std::uint32_t* out) const {
        const std::size_t first = interlaced_ ? static_cast<std::size_t>(passFirstColumn[pass]) : 0;
        const std::size_t step = interlaced_ ? static_cast<std::size_t>(passColumnStep[pass]) : 1;
        if (sixteenBits_) {
            const auto* samples = reinterpret_cast<const std::uint16_t*>(row);
            for (std::size_t x = first; x < width_; x += step) {
                const std::uint16_t* pixel = samples + x * 4;
                out[x] = eightBits(pixel[3]) << 24 | eightBits(pixel[0]) << 16 |
                         eightBits(pixel[1]) << 8 | eightBits(pixel[2]);
            }
            return;
        }
        for (std::size_t x = first; x < width_; x += step) {
            const std::uint8_t* pixel = row + x * 4;
            out[x] = std::uint32_t{pixel[3]} << 24 | std::uint32_t{pixel[0]} << 16 |
                     std::uint32_t{pixel[1]} << 8 | pixel[2];
        }
    }

  private:
    bool sixteenBits_;
    bool interlaced_;
    std::uint32_t width_;
};

DecodeError decodeRows(spng_ctx* context, const spng_ihdr& header, raster::Picture& picture) {
    const bool sixteenBits = header.bit_depth == 16;
    const int format = sixteenBits ? SPNG_FMT_RGBA16 : SPNG_FMT_RGBA8;
    if (int code = spng_decode_image(context, nullptr, 0, format,
                                     SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE);
        code != 0) {
        return errorFromLibrary(code);
    }
    // The library writes only the pixels of the current pass into a row: one row buffer
    // serves every row, and only those pixels are copied.
    const std::size_t rowBytes = std::size_t{header.width} * (sixteenBits ? 8 : 4);
    std::vector<std::uint8_t> row(rowBytes);
    const RowCopier copier(sixteenBits, header.interlace_method != SPNG_INTERLACE_NONE,
                           header.width);
    // The last row comes with SPNG_EOI, or (for an interlaced picture whose last passes are
    // empty) with 0 and SPNG_EOI from the next spng_get_row_info.
    for (;;) {
        spng_row_info info{};
        if (int code = spng_get_row_info(context, &info); code == SPNG_EOI) {
            break;
        } else if (code != 0) {
            return errorFromLibrary(code);
        }
        if (info.row_num >= header.height || info.pass < 0 || info.pass > 6) {
            return DecodeError::Internal;
        }
        const int code = spng_decode_row(context, row.data(), row.size());
        if (code != 0 && code != SPNG_EOI) {
            return errorFromLibrary(code);
        }
        copier.copy(row.data(), info.pass,
                    picture.pixels.data() + std::size_t{info.row_num} * header.width);
        if (code == SPNG_EOI) {
            break;
        }
    }
    // The chunks after the image data, up to IEND, are read too: that checks the last image
    // chunk's CRC, and a file cut after its image data is as broken as one cut inside them.
    if (int code = spng_decode_chunks(context); code != 0) {
        return errorFromLibrary(code);
    }
    return DecodeError::Ok;
}

}  // namespace

DecodeResult decodePng(std::span<const std::uint8_t> data, raster::PictureKind kind,
                       std::uint64_t maxPixels) {
    if (!startsWithPngSignature(data)) {
        return decodeFailure(DecodeError::BadHeader);
    }
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    const Context context(spng_ctx_new(SPNG_CTX_IGNORE_ADLER32));
#else
    const Context context(spng_ctx_new(0));
#endif
    if (!context) {
        return decodeFailure(DecodeError::Internal);
    }
    // Limits from our own caps: no side longer than the pixel budget allows, no chunk larger
    // than the data, no more than a few megabytes kept from ancillary chunks.
    const auto maxSide = static_cast<std::uint32_t>(
        std::clamp<std::uint64_t>(pixelBudget(maxPixels), 1, 0x7FFFFFFF));
    spng_set_image_limits(context.get(), maxSide, maxSide);
    spng_set_chunk_limits(context.get(), std::min<std::size_t>(data.size(), 0x7FFFFFFF),
                          maxKeptChunkBytes);
    spng_set_option(context.get(), SPNG_CHUNK_COUNT_LIMIT, static_cast<int>(maxChunkCount));
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    spng_set_crc_action(context.get(), SPNG_CRC_USE, SPNG_CRC_USE);
#endif
    if (spng_set_png_buffer(context.get(), data.data(), data.size()) != 0) {
        return decodeFailure(DecodeError::Internal);
    }
    spng_ihdr header{};
    if (int code = spng_get_ihdr(context.get(), &header); code != 0) {
        return decodeFailure(errorFromLibrary(code));
    }
    if (DecodeError error = checkPngHeader(data, header, maxPixels); error != DecodeError::Ok) {
        return decodeFailure(error);
    }
    std::optional<raster::Picture> picture =
        allocatePicture(kind, header.width, header.height, opaqueBlack, maxPixels);
    if (!picture) {
        return decodeFailure(DecodeError::Internal);
    }
    if (DecodeError error = decodeRows(context.get(), header, *picture); error != DecodeError::Ok) {
        return decodeFailure(error);
    }
    picture->hasMask = hasTransparency(context.get(), header);
    return decodeSuccess(std::move(*picture));
}

}  // namespace pictures
