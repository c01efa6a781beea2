/*
 * Turns the colour values a window design stores into Qt colours, taking the system default
 * background from the application palette.
 */
#include "paint/Colors.h"

#include <QGuiApplication>
#include <QPalette>

namespace paint {

QColor buttonFaceColor() {
    return QGuiApplication::palette().color(QPalette::Button);
}

QColor backgroundColor(ColorRef value) {
    return value == systemDefaultColor ? buttonFaceColor() : toQColor(value);
}

}  // namespace paint
