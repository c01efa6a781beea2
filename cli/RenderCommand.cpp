// namecard-cli render: the card the window would show for the given inputs, composed by the
// window's own code, written as the saved card's BMP bytes or as PNG.
#include <QApplication>
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <cerrno>
#include <cstdio>
#include <optional>

#include "assets/Assets.h"
#include "card/RenderCard.h"
#include "cli/Commands.h"
#include "pictures/BmpExport.h"
#include "pictures/WriteFile.h"
#include "toolkit/Fonts.h"
#include "ui/design/CardImage.h"
#include "ui/design/MainWindowDesign.h"

namespace cli {

namespace {

enum class OutputFormat { Bmp, Png };

struct RenderRequest {
    int templateNumber = 1;
    card::CardTexts texts;
    QString avatarPath;  // empty: the default avatar, as with the window's empty avatar box
    QString output;
    OutputFormat format = OutputFormat::Bmp;
};

// The options that set the card's rows, in row order.
constexpr const char* textOptions[card::rowCount] = {"--nickname", "--forum", "--title", "--qq",
                                                     "--signature"};

void complain(const QString& message) {
    std::fprintf(stderr, "namecard-cli render: %s\n", message.toLocal8Bit().constData());
}

std::optional<OutputFormat> formatOf(const QString& output) {
    if (output.endsWith(QStringLiteral(".bmp"), Qt::CaseInsensitive)) {
        return OutputFormat::Bmp;
    }
    if (output.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive)) {
        return OutputFormat::Png;
    }
    return std::nullopt;
}

std::optional<int> templateNumberOf(const QString& text) {
    bool ok = false;
    const int number = text.toInt(&ok);
    if (!ok || number < 1 || number > assets::templateCount) {
        return std::nullopt;
    }
    return number;
}

// Fills `request` from the arguments; on bad usage says why on stderr and returns false.
bool parseArguments(int argc, char** argv, RenderRequest& request) {
    request.texts = ui::initialCardTexts();
    bool haveOutput = false;
    for (int i = 1; i < argc; ++i) {
        const QString option = QString::fromLocal8Bit(argv[i]);
        if (i + 1 >= argc) {
            complain(option.startsWith(QLatin1Char('-'))
                         ? QStringLiteral("%1 needs a value").arg(option)
                         : QStringLiteral("unexpected argument %1").arg(option));
            return false;
        }
        const QString value = QString::fromLocal8Bit(argv[++i]);
        bool known = false;
        for (int row = 0; row < card::rowCount; ++row) {
            if (option == QLatin1String(textOptions[row])) {
                request.texts[row] = value;
                known = true;
            }
        }
        if (known) {
            continue;
        }
        if (option == QLatin1String("--template")) {
            const auto number = templateNumberOf(value);
            if (!number) {
                complain(QStringLiteral("--template must be a number from 1 to %1, not \"%2\"")
                             .arg(assets::templateCount)
                             .arg(value));
                return false;
            }
            request.templateNumber = *number;
        } else if (option == QLatin1String("--avatar")) {
            request.avatarPath = value;
        } else if (option == QLatin1String("-o")) {
            const auto format = formatOf(value);
            if (!format) {
                complain(QStringLiteral("the output name must end in .bmp or .png: %1").arg(value));
                return false;
            }
            request.output = value;
            request.format = *format;
            haveOutput = true;
        } else {
            complain(QStringLiteral("unknown option %1").arg(option));
            return false;
        }
    }
    if (!haveOutput) {
        complain(QStringLiteral("no output file given (-o OUT.bmp or -o OUT.png)"));
        return false;
    }
    return true;
}

QByteArray encode(const QImage& card, OutputFormat format) {
    if (format == OutputFormat::Bmp) {
        return pictures::surfaceToBmp(card);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!card.save(&buffer, "PNG")) {
        return {};
    }
    return png;
}

}  // namespace

int runRender(int argc, char** argv) {
    RenderRequest request;
    if (!parseArguments(argc, argv, request)) {
        return 2;
    }

    // The surfaces are widgets, so they need a widget application even with nothing to show.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    int appArgc = 1;
    char* appArgv[] = {argv[0], nullptr};
    QApplication app(appArgc, appArgv);
    toolkit::installUiFonts();

    const QImage card =
        ui::renderCardImage(request.templateNumber - 1, request.texts, request.avatarPath);
    const QByteArray bytes = encode(card, request.format);
    const pictures::WriteResult written =
        bytes.isEmpty() ? pictures::WriteResult{pictures::WriteProblem::other, ENOMEM}
                        : pictures::writeFileWithResult(request.output, {bytes});
    if (!written.written()) {
        complain(QStringLiteral("cannot write %1: %2")
                     .arg(request.output, pictures::writeProblemText(written)));
        return 1;
    }
    return 0;
}

}  // namespace cli
