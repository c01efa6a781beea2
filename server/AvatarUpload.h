// POST /avatar: a page's avatar file, decoded once and sent back as the card draws it, so that
// the page's previews carry a few kilobytes instead of the original photo at every keystroke.
#pragma once

#include <QByteArray>
#include <optional>

#include "card/CardTemplate.h"
#include "raster/Picture.h"
#include "server/CardMaker.h"
#include "server/Reply.h"
#include "server/request/CardFields.h"

namespace server {

// `picture` stretched into a `width` x `height` box exactly as a card stretches its avatar, as
// a lossless PNG: a card made with it has the pixels of the card made with the original file.
// Masked pictures keep their alpha (stored unpremultiplied, so that the card's premultiplying
// gives back the very values the stretch made). Empty if it cannot be encoded.
QByteArray avatarAtBoxSize(const raster::Picture& picture, int width, int height,
                           bool smoothScaling);

struct AvatarUpload {
    int templateNumber = 1;
    std::string_view file;  // the avatar file's bytes, into the request's body
    Problem problem;        // none when the form is usable

    bool ok() const { return problem.none(); }
};

// The form: `template` (1 to 4, default 1) and the file part `avatar`, which must not be empty.
AvatarUpload parseAvatarUpload(std::string_view contentType, std::string_view body);

// The answer to a parsed upload: 200 with the PNG, or 422 with the decoder's reason.
Reply boxSizedAvatarReply(const CardMaker& maker, const card::CardTemplate& card,
                          const AvatarUpload& upload, bool smoothScaling);

}  // namespace server
