#include "ui/design/CardImage.h"

#include <QFile>

#include "card/BuildTemplates.h"
#include "pictures/decoders/LoadPicture.h"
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

template <class Compose>
QImage CardRenderer::composeOnBuffer(int templateIndex, Compose compose) const {
    if (templateIndex < 0 || templateIndex >= static_cast<int>(templates_.size())) {
        return {};
    }
    // The card surfaces are copies of the canvas without its border and pattern.
    toolkit::PaintBuffer work(background_, smoothScaling_);
    compose(templates_[static_cast<size_t>(templateIndex)], work);
    return work.image();
}

QImage CardRenderer::render(int templateIndex, const card::CardTexts& texts,
                            const QString& avatarPath) const {
    return composeOnBuffer(templateIndex, [&](const card::CardTemplate& card, auto& work) {
        card::composeCard(card, texts, avatarPath, work);
    });
}

pictures::DecodeResult CardRenderer::decodeAvatar(int templateIndex,
                                                  const QString& avatarPath) const {
    if (templateIndex < 0 || templateIndex >= static_cast<int>(templates_.size())) {
        return pictures::decodeFailure(pictures::DecodeError::Internal);
    }
    const card::CardTemplate& card = templates_[static_cast<size_t>(templateIndex)];
    return pictures::decodeFile(QFile::encodeName(avatarPath).toStdString(),
                                {card.avatarWidth, card.avatarHeight});
}

QImage CardRenderer::renderWithAvatar(int templateIndex, const card::CardTexts& texts,
                                      const raster::Picture* avatar) const {
    return composeOnBuffer(templateIndex, [&](const card::CardTemplate& card, auto& work) {
        card::composeCardWithAvatar(card, texts, avatar, work);
    });
}

QImage renderCardImage(int templateIndex, const card::CardTexts& texts, const QString& avatarPath) {
    return CardRenderer().render(templateIndex, texts, avatarPath);
}

}  // namespace ui
