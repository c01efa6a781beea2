/*
 * Finds the Exif orientation in a JPEG APP1 segment and places decoded rows so that the picture
 * comes out upright. readExifOrientation checks the Exif marker, reads the TIFF byte order and the
 * magic 42, then walks the 12-byte entries of the first IFD for tag 0x0112; any failed read or
 * malformed value gives uprightOrientation. OrientedPlacement takes one stored row at a time and
 * writes it where its orientation puts it. For orientations 5 to 8 the upright picture must be
 * storedHeight wide and storedWidth tall.
 */
#include "pictures/decoders/ExifOrientation.h"

#include <algorithm>
#include <cstddef>

namespace pictures {

namespace {

// The six bytes that open the segment; TIFF offsets count from just after them, which is why the
// reader gets the subspan that starts there.
constexpr std::uint8_t exifHeader[] = {'E', 'x', 'i', 'f', 0, 0};
constexpr std::uint16_t orientationTag = 0x0112;
constexpr std::uint16_t shortType = 3;
constexpr std::size_t ifdEntryBytes = 12;

// The TIFF structure inside the Exif segment, in the byte order its header names. Every
// read is checked against the segment's end.
class TiffReader {
  public:
    explicit TiffReader(std::span<const std::uint8_t> tiff) : tiff_(tiff) {}

    // Eight bytes hold the byte order, the magic number and the offset of the first IFD; "II" is
    // little-endian and "MM" big-endian.
    bool readByteOrder() {
        if (tiff_.size() < 8) {
            return false;
        }
        if (tiff_[0] == 'I' && tiff_[1] == 'I') {
            bigEndian_ = false;
        } else if (tiff_[0] == 'M' && tiff_[1] == 'M') {
            bigEndian_ = true;
        } else {
            return false;
        }
        std::uint16_t magic = 0;
        return u16(2, magic) && magic == 42;
    }

    bool u16(std::uint64_t offset, std::uint16_t& value) const {
        // Written as a subtraction so that an offset taken from the file cannot wrap when 2 is
        // added to it.
        if (offset > tiff_.size() || tiff_.size() - offset < 2) {
            return false;
        }
        const std::uint8_t* p = tiff_.data() + offset;
        // For example, bytes 0x01 0x12 read as 0x0112 in "MM" order and as 0x1201 in "II" order.
        value = static_cast<std::uint16_t>(bigEndian_ ? p[0] << 8 | p[1] : p[1] << 8 | p[0]);
        return true;
    }

    bool u32(std::uint64_t offset, std::uint32_t& value) const {
        std::uint16_t first = 0;
        std::uint16_t second = 0;
        if (!u16(offset, first) || !u16(offset + 2, second)) {
            return false;
        }
        // In big-endian order the first halfword is the high one; in little-endian order it is the
        // low one.
        value =
            bigEndian_ ? std::uint32_t{first} << 16 | second : std::uint32_t{second} << 16 | first;
        return true;
    }

  private:
    std::span<const std::uint8_t> tiff_;
    bool bigEndian_ = false;
};

bool isOrientation(std::uint16_t value) {
    return value >= 1 && value <= 8;
}

}  // namespace

bool isExifSegment(std::span<const std::uint8_t> app1) {
    return app1.size() >= sizeof exifHeader &&
           std::equal(std::begin(exifHeader), std::end(exifHeader), app1.begin());
}

int readExifOrientation(std::span<const std::uint8_t> app1) {
    if (!isExifSegment(app1)) {
        return uprightOrientation;
    }
    TiffReader tiff(app1.subspan(sizeof exifHeader));
    std::uint32_t firstIfd = 0;
    std::uint16_t entries = 0;
    if (!tiff.readByteOrder() || !tiff.u32(4, firstIfd) || !tiff.u16(firstIfd, entries)) {
        return uprightOrientation;
    }
    // The orientation is a tag of the first image file directory: one SHORT.
    for (std::uint32_t i = 0; i < entries; ++i) {
        // Each entry follows the 2-byte count at the IFD's start. With firstIfd 8 and i 2, the
        // entry starts at 8 + 2 + 24 = 34. Doing the arithmetic in 64 bits keeps a large offset
        // from wrapping.
        const std::uint64_t entry = std::uint64_t{firstIfd} + 2 + std::uint64_t{i} * ifdEntryBytes;
        std::uint16_t tag = 0;
        std::uint16_t type = 0;
        std::uint32_t count = 0;
        std::uint16_t value = 0;
        if (!tiff.u16(entry, tag) || !tiff.u16(entry + 2, type) || !tiff.u32(entry + 4, count) ||
            !tiff.u16(entry + 8, value)) {
            return uprightOrientation;
        }
        if (tag == orientationTag) {
            // A single SHORT sits in the first two bytes of the entry's 4-byte value field, which
            // is where value was read from; any other type or count is ignored as upright.
            return type == shortType && count == 1 && isOrientation(value) ? value
                                                                           : uprightOrientation;
        }
    }
    return uprightOrientation;
}

// An out-of-range orientation becomes upright, so placeRow's default copy handles it.
OrientedPlacement::OrientedPlacement(int orientation, int storedWidth, int storedHeight)
    : orientation_(orientation >= 1 && orientation <= 8 ? orientation : uprightOrientation),
      storedWidth_(storedWidth),
      storedHeight_(storedHeight) {}

void OrientedPlacement::placeRow(const std::uint32_t* row, int storedY,
                                 raster::Picture& upright) const {
    const auto width = static_cast<std::size_t>(storedWidth_);
    const auto uprightWidth = static_cast<std::size_t>(upright.width);
    const auto y = static_cast<std::size_t>(storedY);
    const auto lastX = width - 1;
    const auto lastY = static_cast<std::size_t>(storedHeight_ - 1);
    std::uint32_t* pixels = upright.pixels.data();
    // Cases 2 to 4 move whole rows (mirrored, turned half round, flipped). Cases 5 to 8 transpose,
    // so stored row y becomes an upright column. Case 6 example: stored 4 wide and 3 tall, upright
    // width 3; pixel x 1 of row 0 lands at index 1 * 3 + 2, which is row 1, column 2, so the top
    // row becomes the right column.
    switch (orientation_) {
        case 2:
            std::reverse_copy(row, row + width, pixels + y * uprightWidth);
            break;
        case 3:
            std::reverse_copy(row, row + width, pixels + (lastY - y) * uprightWidth);
            break;
        case 4:
            std::copy_n(row, width, pixels + (lastY - y) * uprightWidth);
            break;
        case 5:  // stored (x, y) shows at (y, x)
            for (std::size_t x = 0; x < width; ++x) {
                pixels[x * uprightWidth + y] = row[x];
            }
            break;
        case 6:  // at (lastY - y, x)
            for (std::size_t x = 0; x < width; ++x) {
                pixels[x * uprightWidth + (lastY - y)] = row[x];
            }
            break;
        case 7:  // at (lastY - y, lastX - x)
            for (std::size_t x = 0; x < width; ++x) {
                pixels[(lastX - x) * uprightWidth + (lastY - y)] = row[x];
            }
            break;
        case 8:  // at (y, lastX - x)
            for (std::size_t x = 0; x < width; ++x) {
                pixels[(lastX - x) * uprightWidth + y] = row[x];
            }
            break;
        // Orientation 1, and anything coerced to it, copies the row unchanged.
        default:
            std::copy_n(row, width, pixels + y * uprightWidth);
            break;
    }
}

}  // namespace pictures
