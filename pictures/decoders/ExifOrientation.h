// The Exif orientation of a photo, and turning its pixels upright.
//
// Cameras store the picture as the sensor saw it and say in the Exif tag 0x0112 how to show
// it: 1 as stored, 2 mirrored left to right, 3 turned half round, 4 mirrored top to bottom,
// 5 mirrored along the main diagonal, 6 turned a quarter clockwise, 7 mirrored along the
// other diagonal, 8 turned a quarter anticlockwise.
#pragma once

#include <cstdint>
#include <span>

#include "raster/Picture.h"

namespace pictures {

inline constexpr int uprightOrientation = 1;

// True when an APP1 payload is an Exif segment.
bool isExifSegment(std::span<const std::uint8_t> app1);

// The orientation in the payload of an APP1 segment (after its length field), or 1 when the
// segment is not Exif or its tag is missing or broken. Reads nothing outside `app1`.
int readExifOrientation(std::span<const std::uint8_t> app1);

// Where each stored pixel goes in the upright picture.
class OrientedPlacement {
  public:
    OrientedPlacement(int orientation, int storedWidth, int storedHeight);

    bool keepsPlaces() const { return orientation_ == uprightOrientation; }
    // Orientations 5 to 8 swap width and height.
    bool swapsSides() const { return orientation_ >= 5; }
    int uprightWidth() const { return swapsSides() ? storedHeight_ : storedWidth_; }
    int uprightHeight() const { return swapsSides() ? storedWidth_ : storedHeight_; }

    // Puts stored row `storedY` (storedWidth pixels) where it belongs in `upright`, a picture
    // of uprightWidth x uprightHeight.
    void placeRow(const std::uint32_t* row, int storedY, raster::Picture& upright) const;

  private:
    int orientation_;
    int storedWidth_;
    int storedHeight_;
};

}  // namespace pictures
