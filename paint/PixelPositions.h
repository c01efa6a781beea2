// Pixel positions computed in floating point (the centring of a picture or a window, the
// layout rule) become whole pixels by cutting toward zero: 43.5 gives 43, -5.5 gives -5.
#pragma once

#include <cmath>

namespace paint {

inline int cutTowardZero(double value) {
    return static_cast<int>(std::trunc(value));
}

// Where something `inner` long starts when centred in something `outer` long; negative when
// it is the longer one.
inline int centredOffset(int outer, int inner) {
    return cutTowardZero((static_cast<double>(outer) - inner) / 2.0);
}

}  // namespace paint
