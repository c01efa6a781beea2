/*
 * Draws a card in three steps on any DrawingSurface. First the template's picture, which also sets
 * the surface's size; then the avatar stretched into the template's box; then the non-blank rows,
 * stacked down from the text origin.
 */
#include "card/ComposeCard.h"

#include "card/Avatar.h"
#include "pictures/decoders/LoadPicture.h"

namespace card {

namespace {

// Vertical distance in pixels from one written row to the next.
constexpr int rowPitch = 20;

}  // namespace

void composeCard(const CardTemplate& card, const CardTexts& texts, const QString& avatarPath,
                 paint::DrawingSurface& work) {
    const auto avatar = loadAvatar(avatarPath, {card.avatarWidth, card.avatarHeight});
    composeCardWithAvatar(card, texts, avatar ? &*avatar : nullptr, work);
}

void composeCardWithAvatar(const CardTemplate& card, const CardTexts& texts,
                           const raster::Picture* avatar, paint::DrawingSurface& work) {
    drawCardBackground(card, work);
    drawCardAvatar(card, avatar, work);
    writeCardRows(card, texts, work);
}

void drawCardBackground(const CardTemplate& card, paint::DrawingSurface& work) {
    const auto background = pictures::loadPictureBytes(card.image);
    // A template picture that does not decode leaves the surface at its previous size and
    // contents; the avatar and rows are still drawn over it.
    if (!background) {
        return;
    }
    work.setSize(background->width, background->height);
    work.drawPicture(*background, 0, 0);
}

void drawCardAvatar(const CardTemplate& card, const raster::Picture* avatar,
                    paint::DrawingSurface& work) {
    if (avatar) {
        work.drawPictureStretched(*avatar, card.avatarLeft, card.avatarTop, card.avatarWidth,
                                  card.avatarHeight);
    }
}

void writeCardRows(const CardTemplate& card, const CardTexts& texts, paint::DrawingSurface& work) {
    // One colour for every row of the template, set before any text is written.
    work.setTextColor(card.textColor);
    int offset = 0;
    for (int row = 0; row < rowCount; ++row) {
        // Skipped rows take no space: with only rows 0 and 2 filled, row 2 is written at textTop +
        // 20, not textTop + 40.
        if (isBlankRow(texts[row])) {
            continue;
        }
        // Written untrimmed: blanks at either end of the input stay in the line.
        work.writeText(card.textLeft, card.textTop + offset, rowCaptions()[row] + texts[row]);
        offset += rowPitch;
    }
}

}  // namespace card
