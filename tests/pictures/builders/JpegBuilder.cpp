/*
 * Turns a JpegRecipe into a JPEG held in memory using libjpeg's compressor. sampleRow unpacks each
 * row of values into interleaved samples for the chosen colour space, and jpegFile sets up the
 * compressor and feeds it one row at a time. libjpeg errors become exceptions. withFrameMarker
 * rewrites the frame marker of a finished file, and noiseRecipe fills a recipe from a linear
 * congruential generator.
 */
#include "tests/pictures/builders/JpegBuilder.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

extern "C" {
#include <jpeglib.h>
}

namespace picturetest {

namespace {

// The message is formatted first, then thrown, so a libjpeg failure reaches the caller as
// std::runtime_error.
[[noreturn]] void throwOnError(j_common_ptr info) {
    char message[JMSG_LENGTH_MAX];
    info->err->format_message(info, message);
    throw std::runtime_error(message);
}

std::vector<JSAMPLE> sampleRow(const JpegRecipe& recipe, int y) {
    std::vector<JSAMPLE> row;
    for (int x = 0; x < recipe.width; ++x) {
        // values must hold width times height entries, in rows from the top.
        const std::uint32_t value = recipe.values[static_cast<std::size_t>(y * recipe.width + x)];
        switch (recipe.colours) {
            case JpegColours::Rgb:
                row.insert(row.end(),
                           {static_cast<JSAMPLE>(value >> 16), static_cast<JSAMPLE>(value >> 8),
                            static_cast<JSAMPLE>(value)});
                break;
            case JpegColours::Grey:
                row.push_back(static_cast<JSAMPLE>(value));
                break;
            case JpegColours::AdobeCmyk:
                // Shifts 24, 16, 8 and 0 give C, M, Y, K. Each ink is inverted: an amount of 0x40
                // is written as 191.
                for (int shift = 24; shift >= 0; shift -= 8) {
                    row.push_back(static_cast<JSAMPLE>(255 - (value >> shift & 0xFF)));
                }
                break;
        }
    }
    return row;
}

}  // namespace

Bytes jpegFile(const JpegRecipe& recipe) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    // Set after jpeg_std_error, which fills in the default handlers, and before
    // jpeg_create_compress, so that failures there also throw.
    errors.error_exit = throwOnError;
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(recipe.width);
    info.image_height = static_cast<JDIMENSION>(recipe.height);
    switch (recipe.colours) {
        case JpegColours::Rgb:
            info.input_components = 3;
            info.in_color_space = JCS_RGB;
            break;
        case JpegColours::Grey:
            info.input_components = 1;
            info.in_color_space = JCS_GRAYSCALE;
            break;
        case JpegColours::AdobeCmyk:
            info.input_components = 4;
            info.in_color_space = JCS_CMYK;
            break;
    }
    // Must follow the colour space settings, because jpeg_set_defaults reads in_color_space.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, recipe.quality, TRUE);
    if (recipe.progressive) {
        jpeg_simple_progression(&info);
    }
    info.arith_code = recipe.arithmetic ? TRUE : FALSE;
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        std::vector<JSAMPLE> row = sampleRow(recipe, static_cast<int>(info.next_scanline));
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // The bytes are copied out before the buffer that jpeg_mem_dest allocated is freed.
    Bytes bytes(buffer, buffer + size);
    std::free(buffer);
    return bytes;
}

Bytes withFrameMarker(Bytes jpeg, std::uint8_t sofMarker) {
    // Starts at 2 to skip the start-of-image marker. Only the first SOF0 or SOF2 marker is
    // changed.
    for (std::size_t i = 2; i + 1 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
            jpeg[i + 1] = sofMarker;
            return jpeg;
        }
    }
    throw std::runtime_error("no start-of-frame marker");
}

JpegRecipe noiseRecipe(int width, int height, bool progressive, std::uint32_t seed) {
    JpegRecipe recipe;
    recipe.width = width;
    recipe.height = height;
    recipe.progressive = progressive;
    std::uint32_t state = seed;
    for (int i = 0; i < width * height; ++i) {
        state = state * 1664525 + 1013904223;
        // Shifting right by 8 keeps the generator's high 24 bits, one 0xRRGGBB value per pixel.
        recipe.values.push_back(state >> 8);
    }
    return recipe;
}

}  // namespace picturetest
