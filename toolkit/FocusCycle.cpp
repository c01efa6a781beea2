/*
 * Picks the shown, enabled tab stops, sorts them stably by tab order, and steps through that
 * cycle, wrapping at both ends.
 */
#include "toolkit/FocusCycle.h"

#include <algorithm>

namespace toolkit {

std::vector<int> focusCycleOrder(const std::vector<FocusStop>& stops) {
    std::vector<int> cycle;
    for (int i = 0; i < static_cast<int>(stops.size()); ++i) {
        const FocusStop& stop = stops[i];
        if (stop.tabStop && stop.shown && stop.enabled) {
            cycle.push_back(i);
        }
    }
    std::stable_sort(cycle.begin(), cycle.end(),
                     [&stops](int a, int b) { return stops[a].tabOrder < stops[b].tabOrder; });
    return cycle;
}

int nextInCycle(int size, int current, bool forward) {
    if (size <= 0) {
        return -1;
    }
    if (current < 0 || current >= size) {
        return forward ? 0 : size - 1;
    }
    // Adding size - 1 steps back without a negative remainder: size 3, current 0, backward gives
    // 2.
    return (current + (forward ? 1 : size - 1)) % size;
}

}  // namespace toolkit
