// The fonts a card's text is drawn from, and nothing else: the card's own face first, then a
// fixed list from Debian's font packages that the program depends on. Installing or removing
// any other font changes no card.
#pragma once

#include <QFont>
#include <span>

namespace paint {

struct ChainFont {
    const char* family;  // as fontconfig names it
    const char* adds;    // what it draws that the fonts before it do not
};

// In the order tried. The emoji font is last: a character that a text font has is drawn as
// text unless it asks for emoji (see TextRuns.h).
std::span<const ChainFont> fontChain();

// Index of the colour emoji font in fontChain().
int emojiFontIndex();

// `font` with the chain's fonts as its fallbacks, tried before anything else the system has:
// for controls, so that an edit box shows what the card shows. The emoji font comes second
// there (see FontChain.cpp).
QFont withChainFallbacks(QFont font);

// Changes whenever the chain or the way text is split between its fonts changes, so that
// whoever caches cards by their texts drops what an older chain drew.
inline constexpr const char* fontChainRevision = "chain-1";

}  // namespace paint
