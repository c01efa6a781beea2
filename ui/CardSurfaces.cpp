/*
 * Builds the pair of card surfaces from the canvas. Both are cloned from the host control under
 * fixed names, stripped of background picture and border, and kept hidden until a card is first
 * shown in the preview.
 */
#include "ui/CardSurfaces.h"

namespace ui {

CardSurfaces createSurfaces(toolkit::Window& window, toolkit::DrawPanel& host) {
    CardSurfaces surfaces;
    surfaces.host = &host;
    surfaces.preview = dynamic_cast<toolkit::DrawPanel*>(
        window.cloneControl(&host, QStringLiteral("previewSurface")));
    surfaces.work = dynamic_cast<toolkit::DrawPanel*>(
        window.cloneControl(&host, QStringLiteral("workSurface")));
    surfaces.preview->setBackgroundPicture(nullptr);
    surfaces.work->setBackgroundPicture(nullptr);
    surfaces.preview->setBorder(toolkit::BorderStyle::None);
    surfaces.work->setBorder(toolkit::BorderStyle::None);
    surfaces.preview->setVisible(false);
    surfaces.work->setVisible(false);
    surfaces.preview->setParentControl(&host);
    return surfaces;
}

}  // namespace ui
