#include "paint/Fonts.h"

#include <QGuiApplication>
#include <QStringList>

#include "paint/FontChain.h"

namespace paint {

QFont defaultUiFont() {
    // A named face rather than the generic "Sans Serif": fontconfig picks another face for Latin
    // letters under each language, and the card must come out the same whatever the user's
    // language. It holds both Latin and Chinese letters, and the scripts install it.
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPixelSize(defaultPixelSize);
    font.setStyleHint(QFont::SansSerif);
    // Qt turns hinting off on scaled screens, and subpixel smoothing follows the desktop's
    // settings: either would change the card's pixels from one desktop to the next.
    font.setHintingPreference(QFont::PreferVerticalHinting);
    font.setStyleStrategy(QFont::NoSubpixelAntialias);
    return font;
}

void installUiFonts() {
    const QStringList serif = {QStringLiteral("AR PL UMing CN"), QStringLiteral("AR PL UMing TW"),
                               QStringLiteral("Noto Serif CJK SC"),
                               QStringLiteral("WenQuanYi Micro Hei")};
    QFont::insertSubstitutions(QStringLiteral("宋体"), serif);
    QFont::insertSubstitutions(QStringLiteral("SimSun"), serif);
    QGuiApplication::setFont(withChainFallbacks(defaultUiFont()));
}

bool isFontBearingNote(const QString& message) {
    return message.startsWith(QLatin1String("Failed to compute left/right minimum bearings"));
}

}  // namespace paint
