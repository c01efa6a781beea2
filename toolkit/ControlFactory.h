// Makes the control of a design's kind for a window; kinds that live in libraries of their own
// come from the makers registered for them.
#pragma once

#include <memory>

#include "toolkit/ControlDesign.h"

namespace toolkit {

class Control;
class Window;

// A fatal error when the kind needs a maker that no one registered.
std::unique_ptr<Control> makeControl(Window* window, const ControlDesign& design);

}  // namespace toolkit
