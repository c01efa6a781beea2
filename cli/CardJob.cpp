#include "cli/CardJob.h"

#include "assets/Assets.h"
#include "card/Templates.h"
#include "cli/CommandLine.h"
#include "pictures/decoders/LoadPicture.h"

namespace cli {

namespace {

QString fromView(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString avatarFailure(const QString& path, pictures::DecodeError error) {
    return QStringLiteral("avatar %1 gives no picture: %2").arg(path, decodeErrorText(error));
}

QImage composeCard(const card::CardRenderer& renderer, const CardRequest& request, QString& error) {
    const int index = request.templateNumber - 1;
    if (request.avatarPath.isEmpty() || request.avatarOptional) {
        return renderer.render(index, request.texts, request.avatarPath);
    }
    // Decoded here, once, so that a file that gives no picture can say why; decoded as the
    // card draws it, so that a big photo comes out as in the window.
    const pictures::DecodeResult avatar = renderer.decodeAvatar(index, request.avatarPath);
    if (!avatar.picture) {
        error = avatarFailure(request.avatarPath, avatar.error);
        return {};
    }
    return renderer.renderWithAvatar(index, request.texts, &*avatar.picture);
}

}  // namespace

QString decodeErrorText(pictures::DecodeError error) {
    return QStringLiteral("%1 (%2)").arg(fromView(pictures::decodeErrorMessage(error)),
                                         fromView(pictures::decodeErrorName(error)));
}

CardBytes makeCard(const card::CardRenderer& renderer, const CardRequest& request,
                   ImageFormat format) {
    CardBytes result;
    const QImage card = composeCard(renderer, request, result.error);
    if (!result.error.isEmpty()) {
        return result;
    }
    result.bytes = encodeCard(card, format);
    if (result.bytes.isEmpty()) {
        result.error = QStringLiteral("the card could not be encoded");
    }
    return result;
}

std::optional<int> templateNumberOf(const QString& text) {
    bool ok = false;
    const int number = text.trimmed().toInt(&ok);
    if (!ok || number < 1 || number > assets::templateCount) {
        return std::nullopt;
    }
    return number;
}

QString templateNumberRule(const QString& text) {
    return QStringLiteral("the template must be a number from 1 to %1, not \"%2\"")
        .arg(assets::templateCount)
        .arg(text);
}

QString templateList() {
    QString text;
    for (int number = 1; number <= assets::templateCount; ++number) {
        text += QStringLiteral("%1  %2\n").arg(number).arg(card::templateName(number));
    }
    return text;
}

std::optional<int> parseCardCommandOrAnswer(QCommandLineParser& parser, const QString& command,
                                            const QStringList& arguments) {
    if (const auto answer = parseOrAnswer(parser, command, arguments)) {
        return answer;
    }
    if (parser.isSet(listTemplatesOption())) {
        printOut(templateList());
        return exitDone;
    }
    return std::nullopt;
}

}  // namespace cli
