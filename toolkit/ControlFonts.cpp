/*
 * Builds a QFont from a control's stored font design, on top of the default user-interface font.
 * Every result, default or not, passes through the font chain's fallbacks.
 */
#include "toolkit/ControlFonts.h"

#include "paint/FontChain.h"
#include "paint/Fonts.h"

namespace toolkit {

QFont fontFromDesign(const std::optional<FontDesign>& design) {
    QFont font = paint::defaultUiFont();
    if (!design) {
        return paint::withChainFallbacks(font);
    }
    if (!design->face.isEmpty()) {
        font.setFamily(design->face);
    }
    // A height of zero or less takes the default pixel size.
    font.setPixelSize(design->pixelHeight > 0 ? design->pixelHeight : paint::defaultPixelSize);
    font.setWeight(static_cast<QFont::Weight>(design->weight));
    font.setItalic(design->italic);
    font.setUnderline(design->underline);
    font.setStrikeOut(design->strikeOut);
    font.setStyleStrategy(QFont::PreferQuality);
    return paint::withChainFallbacks(font);
}

}  // namespace toolkit
