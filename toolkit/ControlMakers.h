// Control kinds that live outside the window layer's own library (the browser pane, which
// pulls in a whole web engine) join it here, so that only programs that show them link them.
#pragma once

#include <functional>
#include <memory>

#include "toolkit/ControlDesign.h"

namespace toolkit {

class Control;
class Window;

using ControlMaker = std::function<std::unique_ptr<Control>(Window*, const ControlDesign&)>;

// From now on windows build controls of `kind` with `maker`.
void registerControlMaker(ControlKind kind, ControlMaker maker);

// The maker registered for `kind`, or an empty function.
const ControlMaker& registeredControlMaker(ControlKind kind);

}  // namespace toolkit
