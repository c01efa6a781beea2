#include "pictures/PngExport.h"

#include <libdeflate.h>
#include <zlib.h>

#include <QImage>
#include <QtEndian>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <vector>

namespace pictures {

namespace {

constexpr int bytesPerPixel = 3;  // 8-bit red, green, blue
constexpr int filterCount = 5;    // none, sub, up, average, Paeth
constexpr int perRowChoice = filterCount;
constexpr int zlibDefaultMemoryLevel = 8;

constexpr char signature[] = "\x89PNG\r\n\x1a\n";

int paethPredictor(int left, int above, int aboveLeft) {
    const int estimate = left + above - aboveLeft;
    const int toLeft = std::abs(estimate - left);
    const int toAbove = std::abs(estimate - above);
    const int toAboveLeft = std::abs(estimate - aboveLeft);
    if (toLeft <= toAbove && toLeft <= toAboveLeft) {
        return left;
    }
    return toAbove <= toAboveLeft ? above : aboveLeft;
}

// One row through one filter; the row above the first is taken as zeros, as decoders do.
void filterRow(int filter, const uchar* row, const uchar* above, qsizetype length, uchar* out) {
    for (qsizetype i = 0; i < length; ++i) {
        const int left = i >= bytesPerPixel ? row[i - bytesPerPixel] : 0;
        const int up = above[i];
        const int upLeft = i >= bytesPerPixel ? above[i - bytesPerPixel] : 0;
        int predicted = 0;
        switch (filter) {
            case 1:
                predicted = left;
                break;
            case 2:
                predicted = up;
                break;
            case 3:
                predicted = (left + up) / 2;
                break;
            case 4:
                predicted = paethPredictor(left, up, upLeft);
                break;
            default:
                break;
        }
        out[i] = static_cast<uchar>(row[i] - predicted);
    }
}

// The usual heuristic of PNG writers: the filter whose output, read as signed bytes, lies
// closest to zero.
int likeliestFilter(const uchar* row, const uchar* above, qsizetype length, QByteArray& scratch) {
    int best = 0;
    qint64 bestSum = std::numeric_limits<qint64>::max();
    auto* out = reinterpret_cast<uchar*>(scratch.data());
    for (int filter = 0; filter < filterCount; ++filter) {
        filterRow(filter, row, above, length, out);
        qint64 sum = 0;
        for (qsizetype i = 0; i < length; ++i) {
            sum += std::abs(static_cast<int>(static_cast<signed char>(out[i])));
        }
        if (sum < bestSum) {
            bestSum = sum;
            best = filter;
        }
    }
    return best;
}

// The picture's rows, top first, as red, green, blue bytes.
QByteArray rgbRows(const QImage& rgb32) {
    const int width = rgb32.width();
    QByteArray rows(qsizetype{bytesPerPixel} * width * rgb32.height(), Qt::Uninitialized);
    auto* out = reinterpret_cast<uchar*>(rows.data());
    for (int y = 0; y < rgb32.height(); ++y) {
        const auto* source = reinterpret_cast<const QRgb*>(rgb32.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            *out++ = static_cast<uchar>(qRed(source[x]));
            *out++ = static_cast<uchar>(qGreen(source[x]));
            *out++ = static_cast<uchar>(qBlue(source[x]));
        }
    }
    return rows;
}

// The image data before compression: every row led by its filter type.
QByteArray filteredRows(const QByteArray& rgb, int width, int height, int choice) {
    const qsizetype length = qsizetype{bytesPerPixel} * width;
    QByteArray out((length + 1) * height, Qt::Uninitialized);
    QByteArray scratch(length, Qt::Uninitialized);
    const QByteArray zeros(length, '\0');
    const auto* rows = reinterpret_cast<const uchar*>(rgb.constData());
    auto* at = reinterpret_cast<uchar*>(out.data());
    for (int y = 0; y < height; ++y) {
        const uchar* row = rows + y * length;
        const uchar* above = y > 0 ? row - length : reinterpret_cast<const uchar*>(zeros.data());
        const int filter =
            choice == perRowChoice ? likeliestFilter(row, above, length, scratch) : choice;
        *at++ = static_cast<uchar>(filter);
        filterRow(filter, row, above, length, at);
        at += length;
    }
    return out;
}

// A zlib stream at the best level, with the largest window.
std::optional<QByteArray> compressed(const QByteArray& data, int memoryLevel, int strategy) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, MAX_WBITS, memoryLevel, strategy) !=
        Z_OK) {
        return std::nullopt;
    }
    QByteArray out(static_cast<qsizetype>(deflateBound(&stream, static_cast<uLong>(data.size()))),
                   Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&stream, Z_FINISH);
    const auto produced = static_cast<qsizetype>(stream.total_out);
    deflateEnd(&stream);
    if (status != Z_STREAM_END) {
        return std::nullopt;
    }
    out.truncate(produced);
    return out;
}

void keepSmaller(std::optional<QByteArray>& smallest, std::optional<QByteArray> candidate) {
    if (candidate && (!smallest || candidate->size() < smallest->size())) {
        smallest = std::move(candidate);
    }
}

// Which filter suits a picture best shows only in the compressed size: the built-in cards,
// drawn from palette pictures, come out a quarter smaller unfiltered than with the per-row
// heuristic, while smooth pictures want the Paeth or Up filter. zlib's other memory level and
// strategy then win a few bytes on some pictures.
std::optional<QByteArray> smallestImageData(const QByteArray& rgb, int width, int height) {
    std::optional<QByteArray> smallest;
    QByteArray bestRows;
    for (int choice = 0; choice <= perRowChoice; ++choice) {
        QByteArray rows = filteredRows(rgb, width, height, choice);
        std::optional<QByteArray> candidate = compressed(rows, MAX_MEM_LEVEL, Z_DEFAULT_STRATEGY);
        if (candidate && (!smallest || candidate->size() < smallest->size())) {
            smallest = std::move(candidate);
            bestRows = std::move(rows);
        }
    }
    if (smallest) {
        keepSmaller(smallest, compressed(bestRows, zlibDefaultMemoryLevel, Z_DEFAULT_STRATEGY));
        keepSmaller(smallest, compressed(bestRows, MAX_MEM_LEVEL, Z_FILTERED));
    }
    return smallest;
}

// The card's pixels are mostly flat runs and smooth gradients along the row: the Sub filter
// turns both into runs of small numbers, and costs one subtraction a byte. The per-row
// heuristic picks Paeth and Up often, which compress worse here and cost five passes.
void subFilterRows(const QImage& rgb32, std::vector<uchar>& out) {
    const int width = rgb32.width();
    const std::size_t length = std::size_t{bytesPerPixel} * static_cast<std::size_t>(width);
    out.resize((length + 1) * static_cast<std::size_t>(rgb32.height()));
    uchar* at = out.data();
    for (int y = 0; y < rgb32.height(); ++y) {
        const auto* source = reinterpret_cast<const QRgb*>(rgb32.constScanLine(y));
        *at++ = 1;  // Sub
        QRgb left = 0;
        for (int x = 0; x < width; ++x) {
            const QRgb pixel = source[x];
            *at++ = static_cast<uchar>(qRed(pixel) - qRed(left));
            *at++ = static_cast<uchar>(qGreen(pixel) - qGreen(left));
            *at++ = static_cast<uchar>(qBlue(pixel) - qBlue(left));
            left = pixel;
        }
    }
}

// libdeflate at level 2 is about twice as fast as zlib at level 1 and compresses better than
// zlib at level 3. Each thread keeps its compressor, which holds large tables, and its
// buffers: a card then costs no allocation but its file's.
std::optional<QByteArray> fastImageData(const QImage& rgb32) {
    using Compressor =
        std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)>;
    thread_local Compressor compressor(libdeflate_alloc_compressor(2), &libdeflate_free_compressor);
    thread_local std::vector<uchar> rows;
    thread_local std::vector<uchar> packed;
    if (!compressor) {
        return std::nullopt;
    }
    subFilterRows(rgb32, rows);
    packed.resize(libdeflate_zlib_compress_bound(compressor.get(), rows.size()));
    const std::size_t produced = libdeflate_zlib_compress(
        compressor.get(), rows.data(), rows.size(), packed.data(), packed.size());
    if (produced == 0) {
        return std::nullopt;
    }
    return QByteArray(reinterpret_cast<const char*>(packed.data()),
                      static_cast<qsizetype>(produced));
}

void appendChunk(QByteArray& file, const char (&type)[5], const QByteArray& data) {
    char length[4];
    qToBigEndian(static_cast<quint32>(data.size()), length);
    file.append(length, 4);
    const qsizetype typeAt = file.size();
    file.append(type, 4);
    file.append(data);
    const auto* checked = reinterpret_cast<const Bytef*>(file.constData() + typeAt);
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), checked, static_cast<uInt>(4 + data.size()));
    char crcBytes[4];
    qToBigEndian(static_cast<quint32>(crc), crcBytes);
    file.append(crcBytes, 4);
}

QByteArray imageHeader(int width, int height) {
    QByteArray header(13, '\0');
    qToBigEndian(static_cast<quint32>(width), header.data());
    qToBigEndian(static_cast<quint32>(height), header.data() + 4);
    header[8] = 8;  // bits per sample
    header[9] = 2;  // colour type: RGB, no palette, no alpha
    // Compression 0 (deflate), filter method 0, no interlace: the zeros already there.
    return header;
}

}  // namespace

QByteArray surfaceToPng(const QImage& retained, PngEncoding encoding) {
    const int width = retained.width();
    const int height = retained.height();
    if (retained.isNull() || width <= 0 || height <= 0) {
        return {};
    }
    // zlib takes at most 4 GiB at once and QByteArray less: far beyond any card.
    const qint64 filteredSize = (qint64{bytesPerPixel} * width + 1) * height;
    if (filteredSize > std::numeric_limits<int>::max() / 2) {
        return {};
    }
    try {
        const QImage rgb32 = retained.convertToFormat(QImage::Format_RGB32);
        if (rgb32.isNull()) {
            return {};
        }
        const std::optional<QByteArray> imageData =
            encoding == PngEncoding::Fast ? fastImageData(rgb32)
                                          : smallestImageData(rgbRows(rgb32), width, height);
        if (!imageData) {
            return {};
        }
        QByteArray file(signature, 8);
        appendChunk(file, "IHDR", imageHeader(width, height));
        appendChunk(file, "IDAT", *imageData);
        appendChunk(file, "IEND", {});
        return file;
    } catch (const std::bad_alloc&) {
        return {};
    }
}

}  // namespace pictures
