// The roles that assistive technologies (a screen reader, through AT-SPI) see for our controls.
// Qt describes a widget it does not know by its class as a bare container, a "filler" that a
// screen reader skips: a link or a label drawn by our own widgets would go unheard.
#pragma once

#include <QAccessible>

class QWidget;

namespace toolkit {

// Gives `widget` the role `role`; its accessible name and description stay the widget's own
// (QWidget::setAccessibleName, setAccessibleDescription). From the first call on, a top-level
// plain widget is a window named by its title, and a combo box with an accessible name is
// named by it rather than by its current item.
void setAccessibleRole(QWidget* widget, QAccessible::Role role);

}  // namespace toolkit
