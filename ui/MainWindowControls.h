// Typed handles on the main window's controls, looked up once after the controls are built.
#pragma once

#include <array>

#include "card/CardTexts.h"
#include "toolkit/Button.h"
#include "toolkit/ComboBox.h"
#include "toolkit/DrawPanel.h"
#include "toolkit/EditBox.h"
#include "toolkit/Window.h"

namespace ui {

struct MainWindowControls {
    std::array<toolkit::EditBox*, card::rowCount> rowBoxes{};  // the card's rows, in order
    toolkit::EditBox* avatarBox = nullptr;
    toolkit::ComboBox* templateChooser = nullptr;
    toolkit::Button* saveButton = nullptr;
    toolkit::Button* avatarButton = nullptr;
    toolkit::DrawPanel* canvas = nullptr;
    toolkit::Control* settingsFrame = nullptr;
    toolkit::Control* aboutFrame = nullptr;
    toolkit::Control* aboutNote = nullptr;

    // A control missing from the window, or of another kind than its name says, is a window
    // that cannot be built: a fatal error.
    static MainWindowControls find(const toolkit::Window& window);
};

}  // namespace ui
