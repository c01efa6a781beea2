#include "ui/Relayout.h"

#include <cmath>

namespace ui {

namespace {

int cut(double value) {
    return static_cast<int>(std::trunc(value));
}

}  // namespace

void relayoutWindow(toolkit::Window& window, const MainWindowControls& controls) {
    toolkit::Control* settings = controls.settingsFrame;
    toolkit::Control* about = controls.aboutFrame;
    toolkit::Control* canvas = controls.canvas;
    const double clientWidth = window.clientWidth();
    const double outerWidth = window.width();
    window.setWidth(cut(outerWidth - clientWidth + settings->left() + settings->width() + 8.0));
    // The nested run may have ended the window's life (a handler may close it).
    if (window.isDestroyed()) {
        return;
    }
    about->setTop(cut(double(window.clientHeight()) - about->height() - 8.0));
    canvas->setHeight(cut(double(window.clientHeight()) - canvas->top() - 8.0));
    settings->setHeight(cut(double(about->top()) - settings->top() - 8.0));
}

}  // namespace ui
