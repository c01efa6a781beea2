// The card for checked fields, encoded: the renderer that namecard-cli and the window use, so
// that the same fields give the same BMP bytes and the same PNG pixels everywhere.
#pragma once

#include <QByteArray>
#include <cstdint>
#include <span>
#include <string>

#include "card/CardRenderer.h"
#include "card/CardTemplate.h"
#include "pictures/decoders/DecodeResult.h"
#include "server/ServerOptions.h"
#include "server/request/CardFields.h"

namespace server {

// Which avatar a card shows: the built-in one, a decoded picture, or none (the empty box).
struct AvatarChoice {
    bool useDefault = true;
    const raster::Picture* picture = nullptr;
};

class CardMaker {
  public:
    // Make it on the main thread (the renderer reads the application's settings); use it from
    // any thread.
    // Avatars whose header declares more than `maxAvatarPixels` are refused unread.
    CardMaker(const card::CardRenderer& renderer, PngEncoding png, std::uint64_t maxAvatarPixels);

    // The avatar file's bytes decoded as template `templateNumber` draws it.
    pictures::DecodeResult decodeAvatar(int templateNumber,
                                        std::span<const std::uint8_t> bytes) const;

    // Why an avatar gave no picture (or came cut short): the code "avatar-" and the decoder's
    // name for it ("avatar-unknown-kind"), and in English the decoder's reason, its name, and
    // the service's own cap when that was the reason.
    Problem avatarProblem(pictures::DecodeError error) const;
    // The same as the refusal of an uploaded avatar: "the avatar gives no picture: ...".
    Problem noPicture(pictures::DecodeError error) const;

    // The encoded card; empty only if encoding failed.
    QByteArray make(const CardFields& fields, CardFormat format, AvatarChoice avatar) const;

  private:
    const card::CardRenderer& renderer_;
    card::TemplateList templates_;
    PngEncoding png_;
    std::uint64_t maxAvatarPixels_;
};

}  // namespace server
