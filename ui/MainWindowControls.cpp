/*
 * Resolves every control the main window's code uses into a typed handle, looked up by name from
 * the shared name list, so later code reaches controls through fields instead of fresh lookups.
 */
#include "ui/MainWindowControls.h"

#include "toolkit/FatalError.h"
#include "ui/design/ControlNames.h"

namespace ui {

namespace {

template <typename T>
T* required(const toolkit::Window& window, const QString& name) {
    // The lookup matches name and type together, so a control with the right name but another kind
    // is treated as absent.
    T* control = window.find<T>(name);
    if (!control) {
        toolkit::raiseFatalError(0, QStringLiteral("窗口缺少控件 %1").arg(name));
    }
    return control;
}

}  // namespace

MainWindowControls MainWindowControls::find(const toolkit::Window& window) {
    MainWindowControls c;
    // Row boxes follow the order of names::rowBoxes, so rowBoxes[0] is the nickname box that the
    // others redirect to.
    for (int row = 0; row < card::rowCount; ++row) {
        c.rowBoxes[row] = required<toolkit::EditBox>(window, names::rowBoxes[row]);
    }
    c.avatarBox = required<toolkit::EditBox>(window, names::avatarBox);
    c.templateChooser = required<toolkit::ComboBox>(window, names::templateChooser);
    c.saveButton = required<toolkit::Button>(window, names::saveButton);
    c.avatarButton = required<toolkit::Button>(window, names::avatarButton);
    c.canvas = required<toolkit::DrawPanel>(window, names::canvas);
    c.settingsFrame = required<toolkit::Control>(window, names::settingsFrame);
    c.aboutFrame = required<toolkit::Control>(window, names::aboutFrame);
    c.aboutNote = required<toolkit::Control>(window, names::aboutNote);
    return c;
}

}  // namespace ui
