/*
 * Handles avatar uploads. parseAvatarUpload takes the avatar file and template number out of a
 * multipart form; boxSizedAvatarReply decodes the file through the CardMaker and, on success,
 * avatarAtBoxSize stretches it to the card's avatar box and encodes it as PNG. Masked pictures are
 * rebuilt pixel by pixel so that premultiplying them again gives back the stretched values; opaque
 * ones are flattened to RGB32. The upload's file is a view into the request body, so the body must
 * outlive the upload.
 */
#include "server/AvatarUpload.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include "paint/PaintBuffer.h"
#include "server/request/Multipart.h"

namespace server {

namespace {

// Qt premultiplies a masked picture before drawing it. Its unpremultiplying is not always the
// exact inverse, so each pixel is checked and, where needed, the colour found that premultiplies
// back to the stretched value (one always exists: a step in colour moves the product by at most
// one).
QRgb unpremultipliedExactly(QRgb premultiplied) {
    QRgb plain = qUnpremultiply(premultiplied);
    // The common case: Qt's own inverse round-trips, and no search is needed.
    if (qPremultiply(plain) == premultiplied) {
        return plain;
    }
    // Each channel is searched on its own, and the loop keeps the smallest value whose product
    // matches; a channel with no match keeps qUnpremultiply's result.
    const int alpha = qAlpha(premultiplied);
    int channels[3] = {qRed(plain), qGreen(plain), qBlue(plain)};
    const int wanted[3] = {qRed(premultiplied), qGreen(premultiplied), qBlue(premultiplied)};
    for (int c = 0; c < 3; ++c) {
        for (int value = 0; value <= 255; ++value) {
            // A grey trial premultiplies red, green and blue alike, so reading red serves every
            // channel.
            const QRgb trial = qPremultiply(qRgba(value, value, value, alpha));
            if (qRed(trial) == wanted[c]) {
                channels[c] = value;
                break;
            }
        }
    }
    return qRgba(channels[0], channels[1], channels[2], alpha);
}

QImage unpremultiplied(const QImage& stretched) {
    // Converting first yields the exact premultiplied values that each output pixel must
    // reproduce.
    const QImage premultiplied = stretched.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage plain(premultiplied.size(), QImage::Format_ARGB32);
    for (int y = 0; y < premultiplied.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(premultiplied.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(plain.scanLine(y));
        for (int x = 0; x < premultiplied.width(); ++x) {
            out[x] = unpremultipliedExactly(in[x]);
        }
    }
    return plain;
}

}  // namespace

QByteArray avatarAtBoxSize(const raster::Picture& picture, int width, int height,
                           bool smoothScaling) {
    const QImage source = paint::imageView(picture);
    // The stretch a card makes of its avatar (paint::PaintBuffer::drawPictureStretched).
    const QImage stretched =
        source.size() == QSize(width, height)
            ? source
            : source.scaled(width, height, Qt::IgnoreAspectRatio,
                            smoothScaling ? Qt::SmoothTransformation : Qt::FastTransformation);
    // Unmasked pictures have alpha 0xFF everywhere, so dropping it loses nothing and the encoded
    // image is opaque.
    const QImage encoded = picture.hasMask ? unpremultiplied(stretched)
                                           : stretched.convertToFormat(QImage::Format_RGB32);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    // An empty array signals failure, which boxSizedAvatarReply turns into a 500.
    if (!writer.write(encoded)) {
        return {};
    }
    return bytes;
}

AvatarUpload parseAvatarUpload(std::string_view contentType, std::string_view body) {
    AvatarUpload upload;
    const auto boundary = formBoundary(contentType);
    if (!boundary) {
        upload.problem =
            problem("form-not-multipart", "the body must be multipart/form-data with a boundary");
        return upload;
    }
    const ParsedForm form = parseMultipart(body, *boundary);
    if (!form.ok()) {
        upload.problem = problem("form-malformed", form.error);
        return upload;
    }
    // The two flags refuse a second avatar or template part.
    bool haveFile = false;
    bool haveTemplate = false;
    for (const FormPart& part : form.parts) {
        if (part.name != "avatar" && part.name != "template") {
            continue;  // a page may send fields of its own
        }
        // Refers to whichever flag matches this part's name.
        bool& seen = part.name == "avatar" ? haveFile : haveTemplate;
        if (seen) {
            upload.problem = problem("field-twice", part.name + " is given twice", part.name);
            return upload;
        }
        seen = true;
        if (part.name == "avatar") {
            upload.file = part.body;
            continue;
        }
        // The template goes through setCardField on a scratch CardFields, so its validation and
        // problems are those of the card form; only the template number is kept.
        CardFields fields;
        const FieldOutcome outcome = setCardField(fields, part.name, part.body, nullptr);
        if (!outcome.ok()) {
            upload.problem = outcome.problem;
            return upload;
        }
        upload.templateNumber = fields.templateNumber;
    }
    // Checked after the loop, so a missing avatar part and an empty one give the same problem.
    if (upload.file.empty()) {
        upload.problem = problem("avatar-file-missing", "the form holds no avatar file", "avatar");
    }
    return upload;
}

Reply boxSizedAvatarReply(const CardMaker& maker, const card::CardTemplate& card,
                          const AvatarUpload& upload, bool smoothScaling) {
    // Reinterprets the view into the request body as bytes, without copying.
    const auto* data = reinterpret_cast<const std::uint8_t*>(upload.file.data());
    // The template number is passed to decodeAvatar, while the box size comes separately from
    // `card`.
    const pictures::DecodeResult decoded =
        maker.decodeAvatar(upload.templateNumber, {data, upload.file.size()});
    if (!decoded.picture) {
        // A decode failure comes from the uploaded data, hence 422 with the maker's text for that
        // error.
        return errorReply(422, maker.noPicture(decoded.error));
    }
    const QByteArray png =
        avatarAtBoxSize(*decoded.picture, card.avatarWidth, card.avatarHeight, smoothScaling);
    if (png.isEmpty()) {
        return errorReply(500, "avatar-encode-failed", "the avatar could not be encoded");
    }
    Reply reply;
    reply.contentType = "image/png";
    reply.body.assign(png.constData(), static_cast<std::size_t>(png.size()));
    // Each reply depends on the uploaded file, so nothing is cached, and nosniff keeps browsers to
    // the declared image/png.
    reply.add("Cache-Control", "no-store");
    reply.add("X-Content-Type-Options", "nosniff");
    return reply;
}

}  // namespace server
