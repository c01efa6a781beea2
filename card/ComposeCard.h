// Composing a card on a drawing surface: the template's picture, the avatar stretched into its
// box, and the rows that are not blank.
#pragma once

#include <QString>

#include "card/CardTemplate.h"
#include "card/CardTexts.h"
#include "paint/DrawingSurface.h"

namespace card {

// Draws the card of `card` on `work`: sized to the template's picture, which it draws, then the
// avatar named by `avatarPath` (empty: the default avatar) stretched into its box and the
// non-blank rows.
void composeCard(const CardTemplate& card, const CardTexts& texts, const QString& avatarPath,
                 paint::DrawingSurface& work);

// As composeCard, with the avatar already decoded (none: the avatar box stays empty), for
// callers that decode it themselves to say why a file gave no picture.
void composeCardWithAvatar(const CardTemplate& card, const CardTexts& texts,
                           const raster::Picture* avatar, paint::DrawingSurface& work);

// composeCardWithAvatar in its three steps, for callers that keep what the first two drew (the
// same for every card of a template and avatar) and start each card from it.
void drawCardBackground(const CardTemplate& card, paint::DrawingSurface& work);
void drawCardAvatar(const CardTemplate& card, const raster::Picture* avatar,
                    paint::DrawingSurface& work);
void writeCardRows(const CardTemplate& card, const CardTexts& texts, paint::DrawingSurface& work);

}  // namespace card
