// The stored design of the main window: the window and its twenty-one controls.
#pragma once

#include "card/CardTexts.h"
#include "toolkit/ControlDesign.h"

namespace ui {

inline const QString mainWindowTitle = QStringLiteral("Tarnwick个性名片制作工具  BY:zelk0731");

toolkit::WindowDesign mainWindowDesign();

// The stored design of the card canvas `画板1`, of which the card surfaces are copies.
const toolkit::ControlDesign& canvasDesign();

}  // namespace ui
