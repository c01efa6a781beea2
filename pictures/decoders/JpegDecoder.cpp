#include "pictures/decoders/JpegDecoder.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>

extern "C" {
#include <jpeglib.h>
// jerror.h after jpeglib.h: it names the library's message codes.
#include <jerror.h>
}

#include "pictures/decoders/ExifOrientation.h"
#include "pictures/decoders/JpegSegments.h"
#include "pictures/decoders/Palette.h"
#include "pictures/decoders/PictureSize.h"

namespace pictures {

namespace {

// A progressive file may hold any number of scans; each one walks the whole picture. Real
// files have around ten, so a few hundred is a generous ceiling against files of endless
// scans.
constexpr int maxScans = 500;

// Memory the library may take for its own buffers (the coefficients of a progressive
// picture are the largest); above it the library fails instead of using a temporary file.
constexpr long maxLibraryMemory = 1024L * 1024 * 1024;

// Within a caller's budget the library needs far less. The coefficients of a file of several
// scans take 2 bytes a sample of each component, and a file we decode has at most four
// components at full size: 8 bytes a declared pixel. Padding to whole blocks and MCUs adds a
// few megabytes even at 65500 pixels a side, and the rows of samples a few more.
constexpr long libraryBytesPerPixel = 10;
constexpr long libraryMemorySpare = 128L * 1024 * 1024;

long libraryMemory(std::uint64_t maxPixels) {
    const std::uint64_t budget = pixelBudget(maxPixels);
    return static_cast<long>(std::min<std::uint64_t>(
        maxLibraryMemory, budget * libraryBytesPerPixel + libraryMemorySpare));
}

// The library reports errors by calling error_exit, which must not return: we jump back to
// decodeJpeg with the message code, and no message is ever printed.
struct ErrorManager {
    jpeg_error_mgr library;
    std::jmp_buf returnPoint;
    int messageCode = 0;
    // A marker met inside entropy-coded data: the scan is damaged, not cut short.
    bool markerInsideScan = false;
};

[[noreturn]] void exitOnError(j_common_ptr info) {
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    errors->messageCode = errors->library.msg_code;
    std::longjmp(errors->returnPoint, 1);
}

void silenceMessage(j_common_ptr) {}

// Warnings (level -1) are only noted, never shown.
void noteMessage(j_common_ptr info, int level) {
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    if (level < 0 && errors->library.msg_code == JWRN_HIT_MARKER) {
        errors->markerInsideScan = true;
    }
}

struct ProgressMonitor {
    jpeg_progress_mgr library;
};

// A message code of our own, beyond the library's, for "too many scans".
constexpr int tooManyScans = JMSG_LASTMSGCODE + 1;

void limitScans(j_common_ptr info) {
    auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (decompress->input_scan_number > maxScans) {
        info->err->msg_code = tooManyScans;
        info->err->error_exit(info);
    }
}

// Our data source: the bytes in memory, handed over all at once. (Fed in small reads, as from
// a file, the library's Huffman decoder takes its fast path only while a few kilobytes are
// left in the current read: a fifth slower for the same pixels.) At the end of the data it
// supplies an end-of-image marker, so that a cut-short file decodes as far as it goes (the
// rest stays grey) and keeps its full size.
struct MemorySource {
    jpeg_source_mgr library;
    std::span<const std::uint8_t> data;
    std::size_t position = 0;
    // The library asked for more than the data hold: it was given the end-of-image marker.
    bool ranOut = false;
};

constexpr JOCTET fakeEndOfImage[] = {0xFF, JPEG_EOI};

// What is left of the data, unread by the library.
std::size_t bytesLeft(const MemorySource& source) {
    return source.library.next_input_byte == fakeEndOfImage ? 0 : source.library.bytes_in_buffer;
}

void initSource(j_decompress_ptr) {}

boolean fillInputBuffer(j_decompress_ptr info) {
    auto* source = reinterpret_cast<MemorySource*>(info->src);
    if (source->position >= source->data.size()) {
        source->ranOut = true;
        source->library.next_input_byte = fakeEndOfImage;
        source->library.bytes_in_buffer = sizeof fakeEndOfImage;
        return TRUE;
    }
    const std::size_t count = source->data.size() - source->position;
    source->library.next_input_byte = source->data.data() + source->position;
    source->library.bytes_in_buffer = count;
    source->position += count;
    return TRUE;
}

void skipInputData(j_decompress_ptr info, long count) {
    auto* source = reinterpret_cast<MemorySource*>(info->src);
    if (count <= 0) {
        return;
    }
    auto skip = static_cast<std::size_t>(count);
    while (skip > source->library.bytes_in_buffer) {
        skip -= source->library.bytes_in_buffer;
        source->library.bytes_in_buffer = 0;
        fillInputBuffer(info);
        if (source->library.next_input_byte == fakeEndOfImage) {
            return;  // skipped past the end: the marker is all there is
        }
    }
    source->library.next_input_byte += skip;
    source->library.bytes_in_buffer -= skip;
}

void termSource(j_decompress_ptr) {}

void attachSource(j_decompress_ptr info, MemorySource& source) {
    source.library.init_source = initSource;
    source.library.fill_input_buffer = fillInputBuffer;
    source.library.skip_input_data = skipInputData;
    source.library.resync_to_restart = jpeg_resync_to_restart;
    source.library.term_source = termSource;
    source.library.next_input_byte = nullptr;
    source.library.bytes_in_buffer = 0;
    info->src = &source.library;
}

DecodeError errorFromMessage(int messageCode) {
    switch (messageCode) {
        case JERR_SOF_UNSUPPORTED:  // lossless and hierarchical processes
        case JERR_ARITH_NOTIMPL:
        case JERR_BAD_PRECISION:  // 12-bit samples
            return DecodeError::Unsupported;
        case JERR_IMAGE_TOO_BIG:  // above the library's own 65500-pixel limit
            return DecodeError::TooManyPixels;
        case tooManyScans:
            return DecodeError::CorruptData;
        default:
            return DecodeError::JpegError;
    }
}

// Arithmetic-coded pictures are refused even though this library build could decode them.
DecodeError checkJpegHeader(const jpeg_decompress_struct& info) {
    if (info.arith_code || info.data_precision != 8) {
        return DecodeError::Unsupported;
    }
    return DecodeError::Ok;
}

// A budget below the cap holds the full size the header declares: the card service refuses
// an avatar by what it declares, whatever size it would be decoded at. The default budget
// holds only what is decoded (checked once the scale is known), so that the window still shows
// a very large photo scaled down.
DecodeError checkDeclaredSize(const jpeg_decompress_struct& info, std::uint64_t maxPixels) {
    if (pixelBudget(maxPixels) == maxPicturePixels) {
        return DecodeError::Ok;
    }
    return checkPictureSize(info.image_width, info.image_height, maxPixels);
}

// A file of several scans (every progressive one, and a sequential one whose first scan codes
// only some of the components) makes the library allocate the coefficients of the whole
// picture in jpeg_start_decompress, 128 bytes a block of 8 x 8 samples. Before that, the data
// must be able to hold the first scan at least. Every block of the components that scan codes
// takes at least one bit of it: a DC scan codes one Huffman code (1 to 16 bits) for each block,
// or one raw bit when it refines; a sequential scan a DC and an AC code. Restart markers and
// fill bits only add to that, and the rest of the file follows the scan. So every valid file
// has at least blocks / 8 bytes after the first scan's header, and fewer can only be data
// cut far too short (or a header of a huge picture and nothing else). A progressive file whose
// first scan codes AC coefficients is refused as well: the standard has each component's DC
// scan first, and one AC code may stand for a run of 32767 empty blocks.
DecodeError checkFirstScan(const jpeg_decompress_struct& info, std::size_t bytesLeft) {
    if (!info.progressive_mode && info.comps_in_scan >= info.num_components) {
        return DecodeError::Ok;  // one scan: decoded a row of blocks at a time
    }
    if (info.progressive_mode && info.Ss != 0) {
        return DecodeError::CorruptData;
    }
    std::uint64_t blocks = 0;
    for (int i = 0; i < info.comps_in_scan; ++i) {
        const jpeg_component_info* component = info.cur_comp_info[i];
        blocks += std::uint64_t{component->width_in_blocks} * component->height_in_blocks;
    }
    if (bytesLeft < blocks / 8) {
        return DecodeError::Truncated;
    }
    return DecodeError::Ok;
}

// The first Exif segment decides; without one the picture is shown as stored.
int exifOrientation(const jpeg_decompress_struct& info) {
    for (jpeg_saved_marker_ptr marker = info.marker_list; marker; marker = marker->next) {
        const std::span<const std::uint8_t> payload(marker->data, marker->data_length);
        if (marker->marker == JPEG_APP0 + 1 && isExifSegment(payload)) {
            return readExifOrientation(payload);
        }
    }
    return uprightOrientation;
}

// The smallest of the library's scales M/8 whose output covers the drawn box, in the stored
// picture's own orientation; 8/8 when none smaller does. Sets the output dimensions.
void chooseScale(j_decompress_ptr info, DrawnSize drawnSize, bool swapsSides) {
    if (drawnSize.isSet()) {
        const auto boxWidth =
            static_cast<JDIMENSION>(swapsSides ? drawnSize.height : drawnSize.width);
        const auto boxHeight =
            static_cast<JDIMENSION>(swapsSides ? drawnSize.width : drawnSize.height);
        for (unsigned eighths = 1; eighths < 8; ++eighths) {
            info->scale_num = eighths;
            info->scale_denom = 8;
            jpeg_calc_output_dimensions(info);
            if (info->output_width >= boxWidth && info->output_height >= boxHeight) {
                return;
            }
        }
    }
    info->scale_num = 1;
    info->scale_denom = 1;
    jpeg_calc_output_dimensions(info);
}

// Four components are CMYK (or YCCK, which the library turns into CMYK). Adobe's files, by
// far the most common, store the inks inverted: 255 means no ink.
void convertCmykRow(const JSAMPLE* cmyk, bool inverted, std::uint32_t* out, std::size_t width) {
    for (std::size_t x = 0; x < width; ++x, cmyk += 4) {
        std::uint32_t c = cmyk[0];
        std::uint32_t m = cmyk[1];
        std::uint32_t y = cmyk[2];
        std::uint32_t k = cmyk[3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        // With inverted inks, c * k / 255 is the red light left by cyan and black.
        out[x] = 0xFF000000u | (c * k + 127) / 255 << 16 | (m * k + 127) / 255 << 8 |
                 (y * k + 127) / 255;
    }
}

bool isCmyk(const jpeg_decompress_struct& info) {
    return info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
}

// libjpeg-turbo writes blue, green, red, 0xFF: on a little-endian machine that is the
// 0xAARRGGBB word of a pixel, so colour and grey rows go straight into the picture.
void readBgraScanlines(j_decompress_ptr info, raster::Picture& picture) {
    constexpr int batch = 16;
    JSAMPROW rows[batch];
    const auto width = static_cast<std::size_t>(picture.width);
    while (info->output_scanline < info->output_height) {
        const JDIMENSION first = info->output_scanline;
        const JDIMENSION count = std::min<JDIMENSION>(batch, info->output_height - first);
        for (JDIMENSION i = 0; i < count; ++i) {
            rows[i] = reinterpret_cast<JSAMPROW>(picture.pixels.data() + (first + i) * width);
        }
        jpeg_read_scanlines(info, rows, count);
    }
}

// Rows that are converted from CMYK or turned upright go through a row of their own.
void readScanlinesOneByOne(j_decompress_ptr info, const OrientedPlacement& placement,
                           raster::Picture& picture) {
    const auto width = static_cast<std::size_t>(info->output_width);
    // From the library's own pool, so that an error exit frees them too. The library aligns
    // its rows, so they hold 32-bit pixels as they are.
    JSAMPARRAY rows = info->mem->alloc_sarray(reinterpret_cast<j_common_ptr>(info), JPOOL_IMAGE,
                                              info->output_width * 4, 2);
    const bool cmyk = info->out_color_space == JCS_CMYK;
    const bool inverted = info->saw_Adobe_marker;
    auto* pixels = reinterpret_cast<std::uint32_t*>(cmyk ? rows[1] : rows[0]);
    while (info->output_scanline < info->output_height) {
        const JDIMENSION y = info->output_scanline;
        if (jpeg_read_scanlines(info, rows, 1) != 1) {
            break;
        }
        if (cmyk) {
            convertCmykRow(rows[0], inverted, pixels, width);
        }
        placement.placeRow(pixels, static_cast<int>(y), picture);
    }
}

// Runs the library from the header to the last scanline. Nothing of this frame is used after
// an error exit returns to its setjmp: the picture lives in the caller.
DecodeError decompress(j_decompress_ptr info, ErrorManager& errors, MemorySource& source,
                       ProgressMonitor& progress, DrawnSize drawnSize, std::uint64_t maxPixels,
                       std::optional<raster::Picture>& picture) {
    if (setjmp(errors.returnPoint) != 0) {
        return errorFromMessage(errors.messageCode);
    }
    jpeg_create_decompress(info);
    info->mem->max_memory_to_use = libraryMemory(maxPixels);
    progress.library.progress_monitor = limitScans;
    info->progress = &progress.library;
    attachSource(info, source);
    jpeg_save_markers(info, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(info, TRUE);
    if (DecodeError error = checkJpegHeader(*info); error != DecodeError::Ok) {
        return error;
    }
    if (DecodeError error = checkDeclaredSize(*info, maxPixels); error != DecodeError::Ok) {
        return error;
    }
    const int orientation = exifOrientation(*info);
    info->out_color_space = isCmyk(*info) ? JCS_CMYK : JCS_EXT_BGRA;
    chooseScale(info, drawnSize, OrientedPlacement(orientation, 1, 1).swapsSides());
    // The cap applies to what is decoded: a photo too large at full size may still come
    // scaled down.
    if (DecodeError error = checkPictureSize(info->output_width, info->output_height);
        error != DecodeError::Ok) {
        return error;
    }
    if (DecodeError error = checkFirstScan(*info, bytesLeft(source)); error != DecodeError::Ok) {
        return error;
    }
    const JDIMENSION outputWidth = info->output_width;
    const JDIMENSION outputHeight = info->output_height;
    jpeg_start_decompress(info);
    if (info->output_components != 4 || info->output_width != outputWidth ||
        info->output_height != outputHeight) {
        return DecodeError::Internal;
    }
    const OrientedPlacement placement(orientation, static_cast<int>(outputWidth),
                                      static_cast<int>(outputHeight));
    picture = allocatePicture(raster::PictureKind::Jpeg, placement.uprightWidth(),
                              placement.uprightHeight(), opaqueBlack, maxPixels);
    if (!picture) {
        return DecodeError::Internal;
    }
    if (info->out_color_space != JCS_CMYK && placement.keepsPlaces()) {
        readBgraScanlines(info, *picture);
    } else {
        readScanlinesOneByOne(info, placement, *picture);
    }
    jpeg_finish_decompress(info);
    return DecodeError::Ok;
}

struct JpegOutcome {
    DecodeResult result;
    bool markerInsideScan = false;
    bool ranOut = false;  // the library asked for more than the data hold
};

JpegOutcome decodeJpegData(std::span<const std::uint8_t> data, DrawnSize drawnSize,
                           std::uint64_t maxPixels) {
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    info.err = jpeg_std_error(&errors.library);
    errors.library.error_exit = exitOnError;
    errors.library.output_message = silenceMessage;
    errors.library.emit_message = noteMessage;
    MemorySource source{};
    source.data = data;
    ProgressMonitor progress{};
    std::optional<raster::Picture> picture;
    const DecodeError error =
        decompress(&info, errors, source, progress, drawnSize, maxPixels, picture);
    jpeg_destroy_decompress(&info);
    if (error != DecodeError::Ok) {
        return {decodeFailure(error), errors.markerInsideScan, source.ranOut};
    }
    JpegOutcome outcome{decodeSuccess(std::move(*picture)), errors.markerInsideScan, source.ranOut};
    outcome.result.truncated = source.ranOut;
    return outcome;
}

}  // namespace

DecodeResult decodeJpeg(std::span<const std::uint8_t> data, DrawnSize drawnSize,
                        std::uint64_t maxPixels) {
    if (data.empty()) {
        return decodeFailure(DecodeError::EmptySource);
    }
    JpegOutcome outcome = decodeJpegData(data, drawnSize, maxPixels);
    // Cut inside a marker segment: the scans before that segment still make a picture. A
    // marker met inside scan data is damage instead (such as FF DD 12 34 written into a
    // scan, which would look like a segment cut short), and gives none.
    if (outcome.result.error == DecodeError::JpegError && !outcome.markerInsideScan) {
        const std::size_t whole = lengthOfWholeSegments(data);
        if (whole < data.size()) {
            outcome = decodeJpegData(data.first(whole), drawnSize, maxPixels);
            outcome.ranOut = true;
        }
    }
    // The library gave up because the data stopped (inside the header, say, of a file still
    // being written): what is missing is the rest, not a damaged part.
    if (outcome.result.error == DecodeError::JpegError && outcome.ranOut &&
        !outcome.markerInsideScan) {
        return decodeFailure(DecodeError::Truncated);
    }
    return std::move(outcome.result);
}

}  // namespace pictures
