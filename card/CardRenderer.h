// The card the window shows for given inputs, made without the window: the window's own
// composing code on a bare buffer with the canvas's settings. The command line, the tests and
// the benchmarks make their cards here.
#pragma once

#include <QColor>
#include <QImage>
#include <QString>

#include "card/CardTemplate.h"
#include "card/RenderCard.h"
#include "pictures/decoders/DecodeResult.h"

namespace ui {

class CardRenderer {
  public:
    // Takes the built-in templates and the canvas's background and scaling from the running
    // application: make it on the user-interface thread.
    CardRenderer();

    // The card of template `templateIndex` (0-based) with `texts` and the avatar named by
    // `avatarPath` (empty: the default avatar); a null image for an index outside the list.
    // Safe to call from several threads at once.
    QImage render(int templateIndex, const card::CardTexts& texts, const QString& avatarPath) const;

    // The avatar file decoded as a card of template `templateIndex` draws it (a photo far larger
    // than the avatar box comes decoded smaller), with the reason when it gives none.
    pictures::DecodeResult decodeAvatar(int templateIndex, const QString& avatarPath) const;

    // The same with the avatar already decoded (none: the avatar box stays empty).
    QImage renderWithAvatar(int templateIndex, const card::CardTexts& texts,
                            const raster::Picture* avatar) const;

  private:
    template <class Compose>
    QImage composeOnBuffer(int templateIndex, Compose compose) const;

    card::TemplateList templates_;
    QColor background_;
    bool smoothScaling_;
};

// One card, as CardRenderer().render(...).
QImage renderCardImage(int templateIndex, const card::CardTexts& texts, const QString& avatarPath);

}  // namespace ui
