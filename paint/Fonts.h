// The font that text on cards and controls is written in.
#pragma once

#include <QFont>

namespace paint {

// A caption column lines up with the edit boxes when a text line is 12 pixels high.
inline constexpr int defaultPixelSize = 12;

// The default user-interface font, used by every control without a font of its own and by
// the text written on drawing surfaces: a fixed face at a fixed pixel size, so that what is
// drawn does not depend on the screen's resolution or the user's language.
QFont defaultUiFont();

// Makes defaultUiFont the application's font and maps the design's Windows face names onto
// installed fonts (a CJK serif for "宋体"). Call once, after the application object exists.
void installUiFonts();

// Whether a message of Qt's is its note, once per font, that it found no extreme bearings in a
// font with no Latin letters (Noto's Arabic, Thai, symbol fonts): it then does without them,
// and nobody can act on it. Message handlers drop it.
bool isFontBearingNote(const QString& message);

}  // namespace paint
