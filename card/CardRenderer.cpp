/*
 * Makes cards on a private paint buffer, one template at a time. Each template's background is
 * drawn once into a lazily made Start, both alone and with the default avatar. render,
 * renderWithAvatar and finish then copy one of those images into a fresh buffer and add only the
 * avatar and the rows. templates_ and starts_ are filled together in the constructor and have the
 * same length, so an index checked against templateCount is valid for both.
 */
#include "card/CardRenderer.h"

#include <QFile>

#include "card/Avatar.h"
#include "card/ComposeCard.h"
#include "card/Templates.h"
#include "paint/Colors.h"
#include "paint/PaintBuffer.h"
#include "pictures/decoders/LoadPicture.h"

namespace card {

CardRenderer::CardRenderer()
    : background_(paint::buttonFaceColor()), smoothScaling_(paint::smoothScalingOnScreen()) {
    fillBuiltInTemplates(templates_);
    // One Start per template, held by pointer because a std::once_flag can be neither copied nor
    // moved, and a vector of Start would need one or the other.
    for (size_t i = 0; i < templates_.size(); ++i) {
        starts_.push_back(std::make_unique<Start>());
    }
}

const CardRenderer::Start& CardRenderer::start(int templateIndex) const {
    Start& start = *starts_[static_cast<size_t>(templateIndex)];
    // call_once makes concurrent first callers for one template wait for a single drawing; later
    // calls only read the finished images.
    std::call_once(start.made, [&] {
        const CardTemplate& card = templates_[static_cast<size_t>(templateIndex)];
        // The card surfaces are copies of the canvas without its border and pattern.
        paint::PaintBuffer work(background_, smoothScaling_);
        drawCardBackground(card, work);
        // Taken before the avatar is drawn on the same buffer, so this copy has the background
        // alone; swapping the two snapshots would put the avatar in both.
        start.withoutAvatar = work.image();
        // An empty name, the same one render treats as "the default avatar", decoded for this
        // template's box size.
        const auto avatar = loadAvatar(QString(), {card.avatarWidth, card.avatarHeight});
        drawCardAvatar(card, avatar ? &*avatar : nullptr, work);
        start.withDefaultAvatar = work.image();
    });
    return start;
}

QImage CardRenderer::finish(int templateIndex, const QImage& from, const CardTexts& texts,
                            const raster::Picture* avatar) const {
    const CardTemplate& card = templates_[static_cast<size_t>(templateIndex)];
    paint::PaintBuffer work(background_, smoothScaling_);
    work.startFrom(from);
    drawCardAvatar(card, avatar, work);
    writeCardRows(card, texts, work);
    return work.image();
}

QImage CardRenderer::render(int templateIndex, const CardTexts& texts,
                            const QString& avatarPath) const {
    if (templateIndex < 0 || templateIndex >= templateCount()) {
        return {};
    }
    // Nothing to draw here: the default avatar is already in the start image, and finish with
    // nullptr leaves it as it is.
    if (avatarPath.isEmpty()) {
        return finish(templateIndex, start(templateIndex).withDefaultAvatar, texts, nullptr);
    }
    const CardTemplate& card = templates_[static_cast<size_t>(templateIndex)];
    // A name that exists but does not decode gives no picture, so the box stays empty on the
    // avatar-less start. A missing name gives the default, decoded and stretched again at each
    // such call.
    const auto avatar = loadAvatar(avatarPath, {card.avatarWidth, card.avatarHeight});
    return finish(templateIndex, start(templateIndex).withoutAvatar, texts,
                  avatar ? &*avatar : nullptr);
}

pictures::DecodeResult CardRenderer::decodeAvatar(int templateIndex,
                                                  const QString& avatarPath) const {
    if (templateIndex < 0 || templateIndex >= static_cast<int>(templates_.size())) {
        return pictures::decodeFailure(pictures::DecodeError::Internal);
    }
    const CardTemplate& card = templates_[static_cast<size_t>(templateIndex)];
    // Calls decodeFile directly, without loadAvatar's fallback to the default avatar and without
    // its shared memo.
    return pictures::decodeFile(QFile::encodeName(avatarPath).toStdString(),
                                {card.avatarWidth, card.avatarHeight});
}

QImage CardRenderer::renderWithAvatar(int templateIndex, const CardTexts& texts,
                                      const raster::Picture* avatar) const {
    if (templateIndex < 0 || templateIndex >= templateCount()) {
        return {};
    }
    return finish(templateIndex, start(templateIndex).withoutAvatar, texts, avatar);
}

QImage renderCardImage(int templateIndex, const CardTexts& texts, const QString& avatarPath) {
    // A new renderer per call, so the template and the default avatar are decoded again every
    // time.
    return CardRenderer().render(templateIndex, texts, avatarPath);
}

}  // namespace card
