/*
 * Applies the main window's layout rule on each size change: the window width comes from the
 * settings group, and the other groups follow the client height.
 */
#include "ui/Relayout.h"

#include "paint/PixelPositions.h"

namespace ui {

using paint::cutTowardZero;

void relayoutWindow(toolkit::Window& window, const MainWindowControls& controls) {
    toolkit::Control* settings = controls.settingsFrame;
    toolkit::Control* about = controls.aboutFrame;
    toolkit::Control* canvas = controls.canvas;
    const double clientWidth = window.clientWidth();
    const double outerWidth = window.width();
    // With an outer width of 640 and a client width of 624, the frame adds 16. The designed
    // settings group ends at 407 + 220, so the width becomes 16 + 635 = 651.
    window.setWidth(paint::cutTowardZero(outerWidth - clientWidth + settings->left() +
                                         settings->width() + 8.0));
    // The nested run may have ended the window's life (a handler may close it).
    if (window.isDestroyed()) {
        return;
    }
    about->setTop(paint::cutTowardZero(double(window.clientHeight()) - about->height() - 8.0));
    canvas->setHeight(paint::cutTowardZero(double(window.clientHeight()) - canvas->top() - 8.0));
    // This runs after the about group has moved, because it reads that group's new top.
    settings->setHeight(paint::cutTowardZero(double(about->top()) - settings->top() - 8.0));
}

}  // namespace ui
