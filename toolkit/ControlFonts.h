// The fonts controls are drawn with.
#pragma once

#include <QFont>
#include <optional>

#include "toolkit/ControlDesign.h"

namespace toolkit {

// A control's stored font, or the default user-interface font where it stores none; a face
// that cannot be had gives way to the default font's face.
QFont fontFromDesign(const std::optional<FontDesign>& design);

}  // namespace toolkit
