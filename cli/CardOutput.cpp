/*
 * Maps format names, file extensions and the --format and --png values to an ImageFormat or a PNG
 * encoding. outputTarget combines -o and --format into one OutputTarget. The rest encodes a card
 * and writes the bytes either to a file or to standard output. A parser that returns none leaves a
 * usage message in error.
 */
#include "cli/CardOutput.h"

#include <QFile>
#include <cstdio>
#include <string_view>

#include "card/WriteProblemText.h"
#include "files/WriteFile.h"
#include "pictures/BmpExport.h"
#include "pictures/PngExport.h"

namespace cli {

namespace {

bool writeStandardOutput(const QByteArray& bytes) {
    const size_t size = static_cast<size_t>(bytes.size());
    // The whole buffer must be written and the flush must succeed, so a short write to a closed
    // pipe counts as a failure.
    return std::fwrite(bytes.constData(), 1, size, stdout) == size && std::fflush(stdout) == 0;
}

}  // namespace

// Case-insensitive, so "BMP" and "Png" match; anything else, an empty name included, gives none.
std::optional<ImageFormat> formatFromName(const QString& name) {
    if (name.compare(QStringLiteral("bmp"), Qt::CaseInsensitive) == 0) {
        return ImageFormat::Bmp;
    }
    if (name.compare(QStringLiteral("png"), Qt::CaseInsensitive) == 0) {
        return ImageFormat::Png;
    }
    return std::nullopt;
}

std::optional<ImageFormat> formatFromExtension(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(u'.');
    // Only the text after the last dot counts, and a dot before the last slash belongs to a
    // folder: "out.d/card" gives none, while "card.PNG" gives Png.
    if (dot < 0 || fileName.indexOf(u'/', dot) >= 0) {
        return std::nullopt;
    }
    return formatFromName(fileName.mid(dot + 1));
}

QString formatName(ImageFormat format) {
    return format == ImageFormat::Bmp ? QStringLiteral("bmp") : QStringLiteral("png");
}

std::optional<ImageFormat> formatFromOption(const QString& value, QString& error) {
    const auto format = formatFromName(value);
    if (!format) {
        error = QStringLiteral("--format must be bmp or png, not \"%1\"").arg(value);
    }
    return format;
}

std::optional<ImageFormat> formatFromOutputName(const QString& fileName, QString& error) {
    const auto format = formatFromExtension(fileName);
    if (!format) {
        error = QStringLiteral("the output name must end in .bmp or .png: %1").arg(fileName);
    }
    return format;
}

std::optional<OutputTarget> outputTarget(const QString& name, const std::optional<QString>& format,
                                         QString& error) {
    std::optional<ImageFormat> chosen;
    // --format is checked first, so a bad value is reported even for -o -.
    if (format) {
        chosen = formatFromOption(*format, error);
        if (!chosen) {
            return std::nullopt;
        }
    }
    // Standard output has no extension to go by, so only --format can choose its format.
    if (name == standardOutputName) {
        if (!chosen) {
            error = QStringLiteral("-o - (standard output) needs --format bmp or --format png");
            return std::nullopt;
        }
        return OutputTarget{name, *chosen};
    }
    const auto byExtension = formatFromOutputName(name, error);
    if (!byExtension) {
        return std::nullopt;
    }
    // When both are given they must agree: -o card.png with --format bmp fails, while --format png
    // or no --format gives Png.
    if (chosen && *chosen != *byExtension) {
        error = QStringLiteral("--format %1 does not match the output name %2")
                    .arg(formatName(*chosen), name);
        return std::nullopt;
    }
    return OutputTarget{name, *byExtension};
}

QByteArray encodeCard(const QImage& card, ImageFormat format, pictures::PngEncoding png) {
    return format == ImageFormat::Bmp ? pictures::surfaceToBmp(card)
                                      : pictures::surfaceToPng(card, png);
}

std::optional<pictures::PngEncoding> pngEncodingFromOption(const QString& value, QString& error) {
    // An exact, case-sensitive match, unlike the format names.
    if (value == u"fast") {
        return pictures::PngEncoding::Fast;
    }
    if (value == u"small") {
        return pictures::PngEncoding::Small;
    }
    error = QStringLiteral("--png must be fast or small, not \"%1\"").arg(value);
    return std::nullopt;
}

std::optional<QString> writeOutput(const QString& name, const QByteArray& bytes,
                                   files::Durability durability) {
    // Empty bytes mean encoding failed, so nothing is written, not even to standard output.
    if (bytes.isEmpty()) {
        return QStringLiteral("cannot encode the picture for %1").arg(name);
    }
    if (name == standardOutputName) {
        if (!writeStandardOutput(bytes)) {
            return QStringLiteral("cannot write to standard output");
        }
        return std::nullopt;
    }
    // The name goes to the file system through QFile::encodeName. The durability is passed on
    // unchanged, which is how runBatchRows puts off syncing until syncWrittenCards.
    const files::WriteResult written =
        files::writeFileWithResult(QFile::encodeName(name).toStdString(),
                                   {std::string_view(bytes.constData(), bytes.size())}, durability);
    if (!written.written()) {
        return QStringLiteral("cannot write %1: %2").arg(name, card::writeProblemText(written));
    }
    return std::nullopt;
}

}  // namespace cli
