// namecard-cli render: the card the window would show for the given inputs, composed by the
// window's own code, written as the saved card's BMP bytes or as PNG.
#include <QCommandLineParser>
#include <array>

#include "card/CardTexts.h"
#include "cli/CardJob.h"
#include "cli/CardOutput.h"
#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/RunCommand.h"
#include "cli/TemplateNumbers.h"
#include "pictures/decoders/PictureKinds.h"

namespace cli {

namespace {

// The command's name, used in help, usage errors and failure messages.
const QString command = QStringLiteral("render");

// The options that set the card's rows, in row order.
const std::array<QCommandLineOption, card::rowCount>& rowOptions() {
    // Built on first use and then shared. Index i of the array is row i of the card, which
    // requestFrom relies on when it fills card.texts.
    static const std::array<QCommandLineOption, card::rowCount> options = {
        QCommandLineOption(QStringLiteral("nickname"),
                           QStringLiteral("The first row, 论坛昵称 (the forum nickname)."),
                           QStringLiteral("text")),
        QCommandLineOption(QStringLiteral("forum"),
                           QStringLiteral("The second row, 论坛名称 (the forum's name)."),
                           QStringLiteral("text")),
        QCommandLineOption(QStringLiteral("title"),
                           QStringLiteral("The third row, 论坛职位 (the title in the forum)."),
                           QStringLiteral("text")),
        QCommandLineOption(QStringLiteral("qq"),
                           QStringLiteral("The fourth row, 联系ＱＱ (the QQ number)."),
                           QStringLiteral("text")),
        QCommandLineOption(QStringLiteral("signature"),
                           QStringLiteral("The fifth row, 个性签名 (the signature)."),
                           QStringLiteral("text")),
    };
    return options;
}

// The default "1" makes parser.value() return "1" when -t is not given, so templateNumberOf always
// has text to check.
const QCommandLineOption templateOption({QStringLiteral("t"), QStringLiteral("template")},
                                        QStringLiteral("The template, 1 to 4 (default 1); "
                                                       "--list-templates names them."),
                                        QStringLiteral("number"), QStringLiteral("1"));
const QCommandLineOption sampleOption(
    QStringLiteral("sample"),
    QStringLiteral("Rows not given take the sample texts the window starts with, instead of "
                   "staying blank."));
const QCommandLineOption avatarOption(
    {QStringLiteral("a"), QStringLiteral("avatar")},
    QStringLiteral("The avatar picture: %1, recognised by content. Without it, the built-in "
                   "default avatar. A file that gives no picture is an error.")
        .arg(QLatin1String(pictures::readablePictureKinds)),
    QStringLiteral("file"));
const QCommandLineOption avatarOptionalOption(
    QStringLiteral("avatar-optional"),
    QStringLiteral("Draw the avatar as the window does instead: a file that gives no picture "
                   "leaves the avatar box empty, a name that does not exist gives the default "
                   "avatar."));
const QCommandLineOption outputOption(
    {QStringLiteral("o"), QStringLiteral("output")},
    QStringLiteral("Where the card goes: a .bmp file (24-bit, as the window saves it) or a .png "
                   "file, by the extension; - for standard output."),
    QStringLiteral("file"));
const QCommandLineOption formatOption(
    {QStringLiteral("f"), QStringLiteral("format")},
    QStringLiteral("bmp or png: needed with -o -; with a file name it must match the extension."),
    QStringLiteral("format"));
// With the default "small", parser.value() returns "small" when --png is absent.
const QCommandLineOption pngOption(
    QStringLiteral("png"),
    QStringLiteral("small or fast: the PNG encoding (default small, as the window saves; fast is "
                   "about 90 times quicker for a file a third larger)."),
    QStringLiteral("encoding"), QStringLiteral("small"));

// Help lists the options in the order they are added here.
void describe(QCommandLineParser& parser) {
    parser.setApplicationDescription(
        QStringLiteral("Makes one name card, as the window would show it, and writes it as a\n"
                       "BMP or PNG file. Rows not given are blank (see --sample)."));
    parser.addOption(templateOption);
    for (const QCommandLineOption& option : rowOptions()) {
        parser.addOption(option);
    }
    parser.addOption(sampleOption);
    parser.addOption(avatarOption);
    parser.addOption(avatarOptionalOption);
    parser.addOption(outputOption);
    parser.addOption(formatOption);
    parser.addOption(pngOption);
}

struct RenderRequest {
    CardRequest card;
    OutputTarget output;
};

// The request the parsed options describe; on bad usage none, and `error` says why.
std::optional<RenderRequest> requestFrom(const QCommandLineParser& parser, QString& error) {
    // A count of 0 means render accepts no positional arguments.
    if (!positionalArguments(parser, 0, QString(), error)) {
        return std::nullopt;
    }
    RenderRequest request;
    // The template is checked first. " 3 " is trimmed to 3, while "0" or "x" gives the usage
    // message from templateNumberRule.
    const auto number = templateNumberOf(parser.value(templateOption));
    if (!number) {
        error = templateNumberRule(parser.value(templateOption));
        return std::nullopt;
    }
    request.card.templateNumber = *number;
    // A row given as an option always wins over --sample. For example, --sample --qq 123 fills the
    // sample texts into every row but the fourth. Without either, the row keeps the text
    // CardRequest starts with.
    for (int row = 0; row < card::rowCount; ++row) {
        const QCommandLineOption& option = rowOptions()[static_cast<size_t>(row)];
        if (parser.isSet(option)) {
            request.card.texts[row] = parser.value(option);
        } else if (parser.isSet(sampleOption)) {
            request.card.texts[row] = card::sampleTexts()[row];
        }
    }
    // Empty when -a is not given, since that option has no default value.
    request.card.avatarPath = parser.value(avatarOption);
    request.card.avatarOptional = parser.isSet(avatarOptionalOption);
    const auto png = pngEncodingFromOption(parser.value(pngOption), error);
    if (!png) {
        return std::nullopt;
    }
    request.card.png = *png;
    // Unlike the template and the PNG encoding, the output has no default, so leaving it out is a
    // usage error.
    if (!parser.isSet(outputOption)) {
        error = QStringLiteral("no output given (-o CARD.bmp, -o CARD.png or -o - --format bmp)");
        return std::nullopt;
    }
    // The format is passed only when given, so outputTarget can tell an absent --format from one
    // that was set.
    const std::optional<QString> format =
        parser.isSet(formatOption) ? std::optional(parser.value(formatOption)) : std::nullopt;
    const auto output = outputTarget(parser.value(outputOption), format, error);
    if (!output) {
        return std::nullopt;
    }
    request.output = *output;
    return request;
}

int render(const RenderRequest& request) {
    // A fresh renderer is made for each call. When card.error is set, nothing is written.
    const CardBytes card = makeCard(card::CardRenderer(), request.card, request.output.format);
    if (!card.error.isEmpty()) {
        reportFailure(command, card.error);
        return exitFailed;
    }
    if (const auto failure = writeOutput(request.output.name, card.bytes)) {
        reportFailure(command, *failure);
        return exitFailed;
    }
    return exitDone;
}

}  // namespace

int runRender(const QStringList& arguments) {
    // true makes render also answer --list-templates.
    const CommandSteps<RenderRequest> steps{command, describe, requestFrom, render, true};
    return runCommand(steps, arguments);
}

}  // namespace cli
