// What a screen reader says for the main window: each box named by the caption beside it, the
// chooser by its caption, and the card preview as a picture with a description of the card.
#pragma once

#include <QString>

#include "card/CardTexts.h"
#include "toolkit/DrawPanel.h"
#include "toolkit/Window.h"
#include "ui/MainWindowControls.h"

namespace ui {

// Names the edit boxes and the template chooser after the captions of the caption column, each
// the caption on its level (without the colon), and gives the preview its role and name.
void nameControlsForScreenReaders(const toolkit::Window& window, const MainWindowControls& controls,
                                  toolkit::DrawPanel& preview);

// What the card shows, as the preview's description: the template, the rows written, the
// avatar.
QString describeCard(int templateNumber, const card::CardTexts& texts, const QString& avatarPath);

}  // namespace ui
