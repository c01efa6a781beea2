/*
 * Turns a control design into the control object of its kind for a window. Kinds built into this
 * library are constructed directly. The browser pane kind comes from a maker registered through
 * ControlMakers, and a missing maker is a fatal error. The window itself and common dialogs become
 * a WindowlessControl.
 */
#include "toolkit/ControlFactory.h"

#include "toolkit/Button.h"
#include "toolkit/ComboBox.h"
#include "toolkit/ControlMakers.h"
#include "toolkit/DrawPanel.h"
#include "toolkit/EditBox.h"
#include "toolkit/FatalError.h"
#include "toolkit/HyperLinker.h"
#include "toolkit/Label.h"
#include "toolkit/ShapeBox.h"
#include "toolkit/WindowlessControl.h"

namespace toolkit {

std::unique_ptr<Control> makeControl(Window* window, const ControlDesign& design) {
    switch (design.kind) {
        case ControlKind::EditBox:
            return std::make_unique<EditBox>(window, design);
        case ControlKind::ComboBox:
            return std::make_unique<ComboBox>(window, design);
        case ControlKind::Button:
            return std::make_unique<Button>(window, design);
        case ControlKind::Label:
            return std::make_unique<Label>(window, design);
        case ControlKind::ShapeBox:
            return std::make_unique<ShapeBox>(window, design);
        case ControlKind::HyperLinker:
            return std::make_unique<HyperLinker>(window, design);
        case ControlKind::DrawPanel:
            return std::make_unique<DrawPanel>(window, design);
        case ControlKind::HtmlViewer:
            // The maker is looked up on each call, so it must be registered before a window builds
            // this kind; an empty function counts as none.
            if (const ControlMaker& maker = registeredControlMaker(design.kind)) {
                return maker(window, design);
            }
            raiseFatalError(0, QStringLiteral("控件 %1 的类型无法创建").arg(design.name));
        case ControlKind::CommonDlg:
        case ControlKind::Window:
            return std::make_unique<WindowlessControl>(window, design);
    }
    // Reached only for a kind value outside the enumerators.
    return nullptr;
}

}  // namespace toolkit
