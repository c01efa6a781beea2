// namecard-cli decode INPUT OUTPUT: decodes INPUT with the program's own decoders and writes
// what they made as PNG or BMP, by OUTPUT's extension, so that any picture file can be checked
// by eye or by a script.
#include <QBuffer>
#include <QCommandLineParser>
#include <QFile>
#include <QImage>

#include "card/paint/PaintBuffer.h"
#include "cli/CardJob.h"
#include "cli/CardOutput.h"
#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "pictures/BmpExport.h"
#include "pictures/decoders/LoadPicture.h"

namespace cli {

namespace {

const QString command = QStringLiteral("decode");

void describe(QCommandLineParser& parser) {
    parser.setApplicationDescription(QStringLiteral(
        "Decodes a picture with the program's own decoders (JPEG, BMP, ICO, CUR, GIF,\n"
        "PCX, PNG, recognised by content) and writes it as PNG, or as a 24-bit BMP without\n"
        "transparency, by the output's extension. Prints the picture's kind and size,\n"
        "or says why it gave none."));
    parser.addOption(helpOption());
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
    const QImage image = paint::imageView(picture).convertToFormat(
        picture.hasMask ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    if (format == ImageFormat::Bmp) {
        return pictures::surfaceToBmp(image);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    return image.save(&buffer, "PNG") ? png : QByteArray();
}

}  // namespace

int runDecode(const QStringList& arguments) {
    QCommandLineParser parser;
    describe(parser);
    if (const auto answer = parseOrAnswer(parser, command, arguments)) {
        return *answer;
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() != 2) {
        return usageError(
            command, files.size() < 2 ? QStringLiteral("needs INPUT and OUTPUT")
                                      : QStringLiteral("unexpected argument \"%1\"").arg(files[2]));
    }
    const QString& input = files[0];
    const QString& output = files[1];
    const auto format = formatFromExtension(output);
    if (!format) {
        return usageError(
            command, QStringLiteral("the output name must end in .png or .bmp: %1").arg(output));
    }
    const pictures::DecodeResult result =
        pictures::decodeFile(QFile::encodeName(input).toStdString());
    if (!result.picture) {
        reportFailure(command, input + QStringLiteral(": ") + decodeErrorText(result.error));
        return exitFailed;
    }
    const raster::Picture& picture = *result.picture;
    if (const auto failure = writeOutput(output, encodePicture(picture, *format))) {
        reportFailure(command, *failure);
        return exitFailed;
    }
    const std::string_view kind = raster::pictureKindName(picture.kind);
    printOut(QStringLiteral("%1 %2x%3\n")
                 .arg(QString::fromLatin1(kind.data(), static_cast<qsizetype>(kind.size())))
                 .arg(picture.width)
                 .arg(picture.height));
    return exitDone;
}

}  // namespace cli
