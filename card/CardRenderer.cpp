#include "card/CardRenderer.h"

#include <QFile>

#include "card/ComposeCard.h"
#include "card/Templates.h"
#include "card/paint/Colors.h"
#include "card/paint/PaintBuffer.h"
#include "pictures/decoders/LoadPicture.h"

namespace card {

CardRenderer::CardRenderer()
    : background_(paint::buttonFaceColor()), smoothScaling_(paint::smoothScalingOnScreen()) {
    fillBuiltInTemplates(templates_);
}

template <class Compose>
QImage CardRenderer::composeOnBuffer(int templateIndex, Compose compose) const {
    if (templateIndex < 0 || templateIndex >= static_cast<int>(templates_.size())) {
        return {};
    }
    // The card surfaces are copies of the canvas without its border and pattern.
    paint::PaintBuffer work(background_, smoothScaling_);
    compose(templates_[static_cast<size_t>(templateIndex)], work);
    return work.image();
}

QImage CardRenderer::render(int templateIndex, const CardTexts& texts,
                            const QString& avatarPath) const {
    return composeOnBuffer(templateIndex, [&](const CardTemplate& card, auto& work) {
        composeCard(card, texts, avatarPath, work);
    });
}

pictures::DecodeResult CardRenderer::decodeAvatar(int templateIndex,
                                                  const QString& avatarPath) const {
    if (templateIndex < 0 || templateIndex >= static_cast<int>(templates_.size())) {
        return pictures::decodeFailure(pictures::DecodeError::Internal);
    }
    const CardTemplate& card = templates_[static_cast<size_t>(templateIndex)];
    return pictures::decodeFile(QFile::encodeName(avatarPath).toStdString(),
                                {card.avatarWidth, card.avatarHeight});
}

QImage CardRenderer::renderWithAvatar(int templateIndex, const CardTexts& texts,
                                      const raster::Picture* avatar) const {
    return composeOnBuffer(templateIndex, [&](const CardTemplate& card, auto& work) {
        composeCardWithAvatar(card, texts, avatar, work);
    });
}

QImage renderCardImage(int templateIndex, const CardTexts& texts, const QString& avatarPath) {
    return CardRenderer().render(templateIndex, texts, avatarPath);
}

}  // namespace card
