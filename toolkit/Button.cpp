/*
 * Wraps a QPushButton as a Control. makeButton builds the widget from the design before the base
 * class takes it, and the constructor turns each click into the clicked event through raiseEvent.
 */
#include "toolkit/Button.h"

#include "toolkit/ControlFonts.h"

namespace toolkit {

namespace {

QPushButton* makeButton(const ControlDesign& design) {
    auto* button = new QPushButton(design.text);
    // Turning off both flags keeps Return from pressing this button when it merely has focus in a
    // dialog.
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setFont(fontFromDesign(design.font));
    // A tab stop accepts focus from both Tab and clicks; otherwise only a click focuses it.
    button->setFocusPolicy(design.tabStop ? Qt::StrongFocus : Qt::ClickFocus);
    return button;
}

}  // namespace

Button::Button(Window* window, const ControlDesign& design)
    : Control(window, design, makeButton(design)) {
    QObject::connect(pushButton(), &QPushButton::clicked, pushButton(),
                     [this] { raiseEvent(EventKind::clicked); });
}

QPushButton* Button::pushButton() const {
    return static_cast<QPushButton*>(widget());
}

}  // namespace toolkit
