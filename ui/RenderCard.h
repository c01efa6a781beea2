// Drawing a card in the window: composed off-screen on the work surface, then copied in one
// step into the preview, so the preview never shows a half-drawn card.
#pragma once

#include <QString>

#include "card/CardTemplate.h"
#include "card/CardTexts.h"
#include "ui/CardSurfaces.h"

namespace ui {

// Draws the card of template `selection` (a 0-based position in `list`) with `texts` and the
// avatar named by `avatarPath` into the preview, placing the preview in the middle of its
// host the first time the card's size changes. A selection outside the list is a fatal error.
void renderCard(const card::TemplateList& list, int selection, const card::CardTexts& texts,
                const QString& avatarPath, CardSurfaces& surfaces);

}  // namespace ui
