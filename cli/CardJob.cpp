#include "cli/CardJob.h"

#include "cli/DecodeErrorText.h"
#include "pictures/decoders/LoadPicture.h"

namespace cli {

namespace {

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

CardBytes makeCard(const card::CardRenderer& renderer, const CardRequest& request,
                   ImageFormat format) {
    CardBytes result;
    const QImage card = composeCard(renderer, request, result.error);
    if (!result.error.isEmpty()) {
        return result;
    }
    result.bytes = encodeCard(card, format, request.png);
    if (result.bytes.isEmpty()) {
        result.error = QStringLiteral("the card could not be encoded");
    }
    return result;
}

}  // namespace cli
