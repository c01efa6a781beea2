// What the main window does while it is destroyed: thank the user, then open the home page.
#pragma once

#include <functional>

namespace ui {

// Shows the thank-you box, modal for the whole program, and once it has been dismissed by any
// means hands the home page to the default browser (no fallback; the answer is not used),
// unless `stillWanted` (when given) says no by then: the session ended while the box was up.
void thankAndOpenHomePage(const std::function<bool()>& stillWanted = {});

}  // namespace ui
