/*
 * Compares a BMP byte array with a QImage. It asserts the total size first, so that nothing later
 * reads past the end, then checks every header field at its fixed offset, then each pixel row and
 * its fill bytes. Rows are stored bottom-up, so stored row r holds picture row height - 1 - r.
 * Wrong pixels are counted and only the first is reported, so one bad file gives one failure line
 * per check.
 */
#include "tests/support/BmpChecks.h"

#include <gtest/gtest.h>
#include <QtEndian>
#include <cstdint>

namespace testsupport {

namespace {

// A 14-byte file header followed by the 40-byte info header that the table expects.
constexpr int headerBytes = 54;

// Reads a little-endian field; any size other than 2 is read as 4 bytes.
std::uint32_t fieldAt(const QByteArray& bytes, int offset, int size) {
    return size == 2 ? qFromLittleEndian<std::uint16_t>(bytes.constData() + offset)
                     : qFromLittleEndian<std::uint32_t>(bytes.constData() + offset);
}

struct HeaderField {
    const char* name;
    int offset;
    int size;
    std::uint32_t value;
};

void expectHeader(const QByteArray& bmp, int width, int height, std::uint32_t pixelBytes) {
    EXPECT_EQ(bmp.left(2), QByteArray("BM"));
    const HeaderField fields[] = {
        {"file size", 2, 4, headerBytes + pixelBytes},
        {"reserved 1", 6, 2, 0},
        {"reserved 2", 8, 2, 0},
        {"pixel offset", 10, 4, headerBytes},
        {"info header size", 14, 4, 40},
        {"width", 18, 4, static_cast<std::uint32_t>(width)},
        {"height (positive: bottom-up)", 22, 4, static_cast<std::uint32_t>(height)},
        {"planes", 26, 2, 1},
        {"bits per pixel", 28, 2, 24},
        {"compression", 30, 4, 0},
        {"pixel data size", 34, 4, pixelBytes},
        {"x pixels per metre", 38, 4, 0},
        {"y pixels per metre", 42, 4, 0},
        {"colours used", 46, 4, 0},
        {"important colours", 50, 4, 0},
    };
    for (const HeaderField& field : fields) {
        EXPECT_EQ(fieldAt(bmp, field.offset, field.size), field.value) << field.name;
    }
}

}  // namespace

void expectBmpFileOf(const QByteArray& bmp, const QImage& picture) {
    const int width = picture.width();
    const int height = picture.height();
    // Each row is padded up to a multiple of 4 bytes: a width of 5 needs 15 bytes, and (15 + 3) /
    // 4 * 4 gives 16.
    const int stride = (3 * width + 3) / 4 * 4;
    const auto pixelBytes = static_cast<std::uint32_t>(stride) * static_cast<std::uint32_t>(height);
    // An ASSERT rather than an EXPECT, so the row reads below never run on a short file.
    ASSERT_EQ(static_cast<std::uint32_t>(bmp.size()), headerBytes + pixelBytes);
    expectHeader(bmp, width, height, pixelBytes);
    int wrongPixels = 0;
    int wrongFill = 0;
    for (int row = 0; row < height; ++row) {
        const int y = height - 1 - row;
        const auto* data =
            reinterpret_cast<const unsigned char*>(bmp.constData()) + headerBytes + row * stride;
        for (int x = 0; x < width; ++x) {
            const QRgb p = picture.pixel(x, y);
            const unsigned char* stored = data + 3 * x;
            if (stored[0] != qBlue(p) || stored[1] != qGreen(p) || stored[2] != qRed(p)) {
                // Only the first mismatch is reported; the rest are only counted.
                if (wrongPixels++ == 0) {
                    ADD_FAILURE() << "first wrong pixel at x " << x << " y " << y;
                }
            }
        }
        // The fill bytes after the last pixel must be zero; for a width of 5, that is byte 15 of
        // each row.
        for (int fill = 3 * width; fill < stride; ++fill) {
            wrongFill += data[fill] != 0 ? 1 : 0;
        }
    }
    EXPECT_EQ(wrongPixels, 0);
    EXPECT_EQ(wrongFill, 0);
}

}  // namespace testsupport
