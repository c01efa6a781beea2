// Where a picture goes and in which format: a .bmp or .png file, or standard output.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <optional>

#include "files/WriteFile.h"
#include "pictures/PngExport.h"

namespace cli {

enum class ImageFormat { Bmp, Png };

// The output name that stands for standard output.
inline const QString standardOutputName = QStringLiteral("-");

// "bmp" or "png", in any case.
std::optional<ImageFormat> formatFromName(const QString& name);
// By the file name's extension: .bmp or .png, in any case.
std::optional<ImageFormat> formatFromExtension(const QString& fileName);
QString formatName(ImageFormat format);

// The same, for --format's value and for an output file's name: none when they name no
// format, and `error` says so in the words every command uses.
std::optional<ImageFormat> formatFromOption(const QString& value, QString& error);
std::optional<ImageFormat> formatFromOutputName(const QString& fileName, QString& error);

// Where -o and --format send a picture: `error` says why not, for a usage message.
struct OutputTarget {
    QString name;  // a file name, or standardOutputName
    ImageFormat format = ImageFormat::Bmp;
};
std::optional<OutputTarget> outputTarget(const QString& name, const std::optional<QString>& format,
                                         QString& error);

// The card as a file of `format`, as the window saves it: a 24-bit BMP or a 24-bit PNG. Empty
// when it cannot be encoded.
QByteArray encodeCard(const QImage& card, ImageFormat format,
                      pictures::PngEncoding png = pictures::PngEncoding::Small);

// "fast" or "small", for --png; none otherwise, with `error` saying why.
std::optional<pictures::PngEncoding> pngEncodingFromOption(const QString& value, QString& error);

// Writes `bytes` as the whole of file `name`, never leaving it half-written, or to standard
// output for standardOutputName. None when done; otherwise the reason, naming the output.
std::optional<QString> writeOutput(const QString& name, const QByteArray& bytes,
                                   files::Durability durability = files::Durability::onReturn);

}  // namespace cli
