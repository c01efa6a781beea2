// One card to make, as render makes it and as batch makes each row: the same fields give the
// same bytes.
#pragma once

#include <QByteArray>
#include <QString>

#include "card/CardRenderer.h"
#include "card/ComposeCard.h"
#include "cli/CardOutput.h"

namespace cli {

struct CardRequest {
    int templateNumber = 1;  // from 1
    card::CardTexts texts;   // blank rows are left out of the card
    QString avatarPath;      // empty: the default avatar
    // When set, an avatar file that gives no picture is drawn as the window draws it: a name
    // that exists leaves the avatar box empty, a name that does not gives the default avatar.
    bool avatarOptional = false;
    pictures::PngEncoding png = pictures::PngEncoding::Small;  // the window's, unless told
};

struct CardBytes {
    QByteArray bytes;  // the encoded card; empty when `error` says why not
    QString error;
};

// The card for `request`, encoded as `format`. Safe to call from several threads at once.
CardBytes makeCard(const card::CardRenderer& renderer, const CardRequest& request,
                   ImageFormat format);

}  // namespace cli
