/*
 * Gives each border style's width in pixels on every side.
 */
#include "toolkit/ControlDesign.h"

namespace toolkit {

int borderThickness(BorderStyle style) {
    switch (style) {
        case BorderStyle::None:
            return 0;
        case BorderStyle::ThinSunken:
        case BorderStyle::BlackLine:
            return 1;
        case BorderStyle::Sunken:
        case BorderStyle::Raised:
            return 2;
        case BorderStyle::SunkenRaised:
            return 4;
    }
    // A value outside the listed styles takes no space.
    return 0;
}

}  // namespace toolkit
