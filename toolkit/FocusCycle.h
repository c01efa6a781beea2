// The keyboard focus cycle of a window: which controls Tab and Shift+Tab walk through, and in
// which order.
#pragma once

#include <vector>

namespace toolkit {

struct FocusStop {
    bool tabStop = false;
    bool shown = false;
    bool enabled = false;
    int tabOrder = 0;
};

// The indexes of the stops that take the focus, in cycle order: the shown, enabled tab stops
// by ascending tab order, stops of the same order as given.
std::vector<int> focusCycleOrder(const std::vector<FocusStop>& stops);

// The place the focus moves to in a cycle of `size` from `current` (-1: from outside it, which
// enters at the first place going forward and at the last going back), wrapping at both ends.
int nextInCycle(int size, int current, bool forward);

}  // namespace toolkit
