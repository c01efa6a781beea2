/*
 * Draws a card into a standalone image, away from any window, using its own built-in template list
 * and the canvas design's colour as background. A renderer fills its templates once when
 * constructed, but renderCardImage builds a fresh renderer, so each call fills them again.
 */
#include "ui/design/CardImage.h"

#include "card/BuildTemplates.h"
#include "toolkit/Colors.h"
#include "toolkit/DrawPanel.h"
#include "toolkit/PaintBuffer.h"
#include "ui/design/MainWindowDesign.h"

namespace ui {

CardRenderer::CardRenderer()
    : background_(toolkit::backgroundColor(canvasDesign().backColor)),
      smoothScaling_(toolkit::DrawPanel::smoothScaling()) {
    card::fillBuiltInTemplates(templates_);
}

QImage CardRenderer::render(int templateIndex, const card::CardTexts& texts,
                            const QString& avatarPath) const {
    if (templateIndex < 0 || templateIndex >= static_cast<int>(templates_.size())) {
        // An index outside the list yields a null image rather than an error.
        return {};
    }
    // The card surfaces are copies of the canvas without its border and pattern.
    toolkit::PaintBuffer work(background_, smoothScaling_);
    card::composeCard(templates_[static_cast<size_t>(templateIndex)], texts, avatarPath, work);
    return work.image();
}

QImage renderCardImage(int templateIndex, const card::CardTexts& texts, const QString& avatarPath) {
    return CardRenderer().render(templateIndex, texts, avatarPath);
}

}  // namespace ui
