// namecard-cli decode INPUT OUTPUT: decodes INPUT with the program's own decoders and writes
// what they made as PNG or BMP, by OUTPUT's extension, so that any picture file can be checked
// by eye or by a script.
#include <QBuffer>
#include <QCommandLineParser>
#include <QFile>
#include <QImage>

#include "cli/CardOutput.h"
#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/DecodeErrorText.h"
#include "cli/RunCommand.h"
#include "paint/PaintBuffer.h"
#include "pictures/BmpExport.h"
#include "pictures/decoders/LoadPicture.h"
#include "pictures/decoders/PictureKinds.h"

namespace cli {

namespace {

// The command's name, used in help, usage errors and failure messages.
const QString command = QStringLiteral("decode");

void describe(QCommandLineParser& parser) {
    parser.setApplicationDescription(
        QStringLiteral("Decodes a picture with the program's own decoders (%1,\n"
                       "recognised by content) and writes it as PNG, or as a 24-bit BMP without\n"
                       "transparency, by the output's extension. Prints the picture's kind and\n"
                       "size, or says why it gave none.")
            .arg(QLatin1String(pictures::readablePictureKinds)));
    parser.addPositionalArgument(QStringLiteral("input"), QStringLiteral("The picture file."),
                                 QStringLiteral("INPUT"));
    parser.addPositionalArgument(
        QStringLiteral("output"),
        QStringLiteral("The file to write: a name ending in .png or .bmp."),
        QStringLiteral("OUTPUT"));
}

// Icons and cursors keep their transparency in PNG; every other kind is opaque RGB. BMP files
// are written as the window saves cards: 24 bits, no transparency.
QByteArray encodePicture(const raster::Picture& picture, ImageFormat format) {
    // Pictures with a mask keep an alpha channel; all others are converted to opaque RGB before
    // encoding.
    const QImage image = paint::imageView(picture).convertToFormat(
        picture.hasMask ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    if (format == ImageFormat::Bmp) {
        return pictures::surfaceToBmp(image);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // Returns an empty array when Qt's PNG writer fails.
    return image.save(&buffer, "PNG") ? png : QByteArray();
}

struct DecodeRequest {
    QString input;
    QString output;
    ImageFormat format = ImageFormat::Png;
};

// Needs exactly two positional arguments. The output format comes from the second name's
// extension, and either check failing leaves its reason in `error`.
std::optional<DecodeRequest> requestFrom(const QCommandLineParser& parser, QString& error) {
    const auto files =
        positionalArguments(parser, 2, QStringLiteral("needs INPUT and OUTPUT"), error);
    if (!files) {
        return std::nullopt;
    }
    const auto format = formatFromOutputName((*files)[1], error);
    if (!format) {
        return std::nullopt;
    }
    return DecodeRequest{(*files)[0], (*files)[1], *format};
}

int decode(const DecodeRequest& request) {
    // The path is passed in the system's file-name encoding so that non-ASCII names reach the
    // decoder unchanged.
    const pictures::DecodeResult result =
        pictures::decodeFile(QFile::encodeName(request.input).toStdString());
    if (!result.picture) {
        reportFailure(command,
                      request.input + QStringLiteral(": ") + decodeErrorText(result.error));
        return exitFailed;
    }
    const raster::Picture& picture = *result.picture;
    // The picture is written before anything is printed, so the kind-and-size line appears only
    // after a successful write.
    if (const auto failure = writeOutput(request.output, encodePicture(picture, request.format))) {
        reportFailure(command, *failure);
        return exitFailed;
    }
    const std::string_view kind = raster::pictureKindName(picture.kind);
    // Prints the kind's name, then WIDTHxHEIGHT, on one line.
    printOut(QStringLiteral("%1 %2x%3\n")
                 .arg(QString::fromLatin1(kind.data(), static_cast<qsizetype>(kind.size())))
                 .arg(picture.width)
                 .arg(picture.height));
    return exitDone;
}

}  // namespace

int runDecode(const QStringList& arguments) {
    // listsTemplates keeps its default of false, so decode does not offer --list-templates.
    const CommandSteps<DecodeRequest> steps{command, describe, requestFrom, decode};
    return runCommand(steps, arguments);
}

}  // namespace cli
