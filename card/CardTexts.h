// The five text rows of a card.
#pragma once

#include <QString>
#include <array>

#include "card/RowCount.h"

namespace card {

using CardTexts = std::array<QString, rowCount>;

// The caption written before each row's text.
const std::array<QString, rowCount>& rowCaptions();

// Whether a row writes nothing: its text is empty once U+0020 and U+3000 are trimmed from both
// ends (nothing else is a blank, so a tab is text).
bool isBlankRow(const QString& text);

// The rows a new card starts with, as the window's edit boxes show them at start.
const CardTexts& sampleTexts();

}  // namespace card
