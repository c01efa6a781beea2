/*
 * Maps each picture kind to the short name the command line prints.
 */
#include "raster/Picture.h"

namespace raster {

std::string_view pictureKindName(PictureKind kind) {
    switch (kind) {
        case PictureKind::Jpeg:
            return "JPEG";
        case PictureKind::Bmp:
            return "BMP";
        case PictureKind::Ico:
            return "ICO";
        case PictureKind::Cur:
            return "CUR";
        case PictureKind::Gif:
            return "GIF";
        case PictureKind::Pcx8:
            return "PCX8";
        case PictureKind::Pcx1:
            return "PCX1";
        case PictureKind::Png:
            return "PNG";
    }
    // Reached only for a value outside the enumerators, such as one cast from an integer; the
    // switch returns for every named kind.
    return "?";
}

}  // namespace raster
