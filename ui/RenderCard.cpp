#include "ui/RenderCard.h"

#include "card/ComposeCard.h"
#include "paint/PixelPositions.h"
#include "toolkit/FatalError.h"

namespace ui {

namespace {

void showInPreview(CardSurfaces& surfaces) {
    toolkit::DrawPanel& work = *surfaces.work;
    toolkit::DrawPanel& preview = *surfaces.preview;
    // The preview moves only when the card's size changes: a resized host leaves it in place.
    if (preview.width() != work.width() || preview.height() != work.height()) {
        preview.setWidth(work.width());
        preview.setHeight(work.height());
        preview.setLeft(paint::centredOffset(surfaces.host->clientWidth(), preview.width()));
        preview.setTop(paint::centredOffset(surfaces.host->clientHeight(), preview.height()));
    }
    if (!preview.isVisible()) {
        preview.setVisible(true);
    }
    preview.copyFrom(work);
    work.clear();
}

}  // namespace

void renderCard(const card::TemplateList& list, int selection, const card::CardTexts& texts,
                const QString& avatarPath, CardSurfaces& surfaces) {
    if (selection < 0 || selection >= static_cast<int>(list.size())) {
        toolkit::raiseFatalError(9, QStringLiteral("下标超出范围"));
    }
    // A working copy: nothing the drawing does can reach the list's own record.
    const card::CardTemplate card = list[static_cast<size_t>(selection)];
    card::composeCard(card, texts, avatarPath, *surfaces.work);
    showInPreview(surfaces);
}

}  // namespace ui
