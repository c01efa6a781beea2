/*
 * Decodes avatars and draws and encodes cards for the service. The constructor fills the built-in
 * template list once. decodeAvatar reads a template's avatar box size from that list and decodes
 * at it, and make passes the fields and the chosen avatar to the shared renderer before encoding
 * BMP or PNG. avatarProblem and noPicture turn a decoder error into the Problem a reply carries.
 */
#include "server/CardMaker.h"

#include "card/Templates.h"
#include "pictures/BmpExport.h"
#include "pictures/PngExport.h"
#include "pictures/decoders/DecodeError.h"
#include "pictures/decoders/LoadPicture.h"

namespace server {

CardMaker::CardMaker(const card::CardRenderer& renderer, PngEncoding png,
                     std::uint64_t maxAvatarPixels)
    : renderer_(renderer), png_(png), maxAvatarPixels_(maxAvatarPixels) {
    card::fillBuiltInTemplates(templates_);
}

pictures::DecodeResult CardMaker::decodeAvatar(int templateNumber,
                                               std::span<const std::uint8_t> bytes) const {
    // templateNumber counts from 1; at() throws std::out_of_range for any number outside the list.
    const card::CardTemplate& card = templates_.at(static_cast<std::size_t>(templateNumber - 1));
    return pictures::decodeBytes(bytes, {card.avatarWidth, card.avatarHeight}, maxAvatarPixels_);
}

Problem CardMaker::avatarProblem(pictures::DecodeError error) const {
    const std::string_view name = pictures::decodeErrorName(error);
    std::string reason =
        std::string(pictures::decodeErrorMessage(error)) + " (" + std::string(name) + ")";
    // Only this error names the cap, since only this error comes from the service's own limit.
    if (error == pictures::DecodeError::TooManyPixels) {
        reason += "; this service takes avatars of at most " + std::to_string(maxAvatarPixels_) +
                  " pixels";
    }
    // "TooManyPixels" gives "avatar-too-many-pixels".
    std::string code = "avatar";
    // The hyphen after "avatar" comes from the name's first capital; a name starting in lower case
    // would run straight on.
    for (const char c : name) {
        if (c >= 'A' && c <= 'Z') {
            code += '-';
            code += static_cast<char>(c - 'A' + 'a');
        } else {
            code += c;
        }
    }
    return problem(std::move(code), std::move(reason), "avatar");
}

Problem CardMaker::noPicture(pictures::DecodeError error) const {
    Problem refused = avatarProblem(error);
    // Only the reason changes; the code and field stay those of avatarProblem.
    refused.reason = "the avatar gives no picture: " + refused.reason;
    return refused;
}

QByteArray CardMaker::make(const CardFields& fields, CardFormat format, AvatarChoice avatar) const {
    card::CardTexts texts;
    for (std::size_t row = 0; row < texts.size(); ++row) {
        texts[row] = QString::fromUtf8(fields.texts[row].data(),
                                       static_cast<qsizetype>(fields.texts[row].size()));
    }
    // Fields number templates from 1, while the renderer takes an index from 0.
    const int index = fields.templateNumber - 1;
    // An empty QString asks for the built-in avatar; otherwise the picture is drawn, and a null
    // one leaves the box empty.
    const QImage image = avatar.useDefault
                             ? renderer_.render(index, texts, QString())
                             : renderer_.renderWithAvatar(index, texts, avatar.picture);
    // BMP takes no settings, while PNG uses the encoding chosen at construction.
    if (format == CardFormat::Bmp) {
        return pictures::surfaceToBmp(image);
    }
    return pictures::surfaceToPng(image, png_);
}

}  // namespace server
