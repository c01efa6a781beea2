// Cards made away from any window: the composing code the window uses, on a bare buffer with
// the window canvas's background and scaling. The command line, the service, the tests and the
// benchmarks make their cards here.
#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <memory>
#include <mutex>
#include <vector>

#include "card/CardTemplate.h"
#include "card/CardTexts.h"
#include "pictures/decoders/DecodeResult.h"

namespace card {

class CardRenderer {
  public:
    // Takes the built-in templates, the system's button face (the canvas's background) and
    // the screen's scaling from the running application: make it on the user-interface thread.
    CardRenderer();

    // The card of template `templateIndex` (0-based) with `texts` and the avatar named by
    // `avatarPath` (empty: the default avatar); a null image for an index outside the list.
    // Safe to call from several threads at once.
    QImage render(int templateIndex, const CardTexts& texts, const QString& avatarPath) const;

    // The avatar file decoded as a card of template `templateIndex` draws it (a photo far larger
    // than the avatar box comes decoded smaller), with the reason when it gives none.
    pictures::DecodeResult decodeAvatar(int templateIndex, const QString& avatarPath) const;

    // The same with the avatar already decoded (none: the avatar box stays empty).
    QImage renderWithAvatar(int templateIndex, const CardTexts& texts,
                            const raster::Picture* avatar) const;

    int templateCount() const { return static_cast<int>(templates_.size()); }

  private:
    // What every card of a template starts from: its picture drawn on the canvas, with the
    // default avatar and with no avatar. Decoding the two pictures and scaling the avatar
    // cost as much as the rest of the card; each template's are made once, when first needed.
    struct Start {
        std::once_flag made;
        QImage withDefaultAvatar;
        QImage withoutAvatar;
    };
    const Start& start(int templateIndex) const;
    QImage finish(int templateIndex, const QImage& from, const CardTexts& texts,
                  const raster::Picture* avatar) const;

    TemplateList templates_;
    std::vector<std::unique_ptr<Start>> starts_;
    QColor background_;
    bool smoothScaling_;
};

// One card, as CardRenderer().render(...).
QImage renderCardImage(int templateIndex, const CardTexts& texts, const QString& avatarPath);

}  // namespace card
