// namecard-cli decode INPUT OUTPUT.png: decodes INPUT with the program's own decoders and
// writes what they made as PNG, so that any picture file can be checked by eye or by a
// script. Needs no display: QImage works without a GUI application.
#include <QImage>
#include <QString>
#include <cstdio>
#include <string>

#include "cli/Commands.h"
#include "pictures/decoders/LoadPicture.h"
#include "toolkit/PaintBuffer.h"

namespace cli {

namespace {

int decodeUsage() {
    std::fputs("usage: namecard-cli decode INPUT OUTPUT.png\n", stderr);
    return 2;
}

// Icons and cursors keep their transparency; every other kind is opaque RGB.
QImage imageOf(const raster::Picture& picture) {
    return toolkit::imageView(picture).convertToFormat(picture.hasMask ? QImage::Format_RGBA8888
                                                                       : QImage::Format_RGB888);
}

}  // namespace

int runDecode(int argc, char** argv) {
    if (argc != 3) {
        return decodeUsage();
    }
    const std::string input = argv[1];
    const QString output = QString::fromLocal8Bit(argv[2]);
    const pictures::DecodeResult result = pictures::decodeFile(input);
    if (!result.picture) {
        std::fprintf(stderr, "namecard-cli decode: %s: %.*s (%.*s)\n", input.c_str(),
                     static_cast<int>(pictures::decodeErrorMessage(result.error).size()),
                     pictures::decodeErrorMessage(result.error).data(),
                     static_cast<int>(pictures::decodeErrorName(result.error).size()),
                     pictures::decodeErrorName(result.error).data());
        return 1;
    }
    const raster::Picture& picture = *result.picture;
    if (!imageOf(picture).save(output, "PNG")) {
        std::fprintf(stderr, "namecard-cli decode: cannot write %s\n", argv[2]);
        return 1;
    }
    const std::string_view kind = raster::pictureKindName(picture.kind);
    std::printf("%.*s %dx%d\n", static_cast<int>(kind.size()), kind.data(), picture.width,
                picture.height);
    return 0;
}

}  // namespace cli
