/*
 * Keeps each parent's children as a list from the top of the stack down, and mirrors every changed
 * list onto Qt's sibling order by raising widgets.
 */
#include "toolkit/StackingOrder.h"

#include <algorithm>

#include "toolkit/Control.h"

namespace toolkit {

const std::vector<Control*>& StackingOrder::of(const Control* parent) const {
    static const std::vector<Control*> none;
    const auto it = stacks_.find(parent);
    return it == stacks_.end() ? none : it->second;
}

void StackingOrder::build(const std::vector<Control*>& controls) {
    for (Control* control : controls) {
        stacks_[control->parent()].push_back(control);
    }
    for (auto& [parent, stack] : stacks_) {
        // Stable, so controls with equal stack places keep the order given; the lowest place ends
        // on top.
        std::stable_sort(stack.begin(), stack.end(), [](const Control* a, const Control* b) {
            return a->design().stackPlace < b->design().stackPlace;
        });
        sync(parent);
    }
}

void StackingOrder::insert(const Control* parent, Control* control, int place) {
    auto& stack = stacks_[parent];
    // An out-of-range place lands at the nearest end: -3 goes to the top, 99 to the bottom.
    place = std::clamp(place, 0, static_cast<int>(stack.size()));
    stack.insert(stack.begin() + place, control);
    sync(parent);
}

void StackingOrder::insertBelow(const Control* parent, Control* control, const Control* source) {
    auto& stack = stacks_[parent];
    const auto it = std::find(stack.begin(), stack.end(), source);
    // Right after the source, so one place below it; an unknown source puts the control at the
    // bottom.
    stack.insert(it == stack.end() ? stack.end() : it + 1, control);
    sync(parent);
}

void StackingOrder::remove(const Control* parent, Control* control) {
    auto& stack = stacks_[parent];
    // Removal needs no sync: the others keep their relative order.
    stack.erase(std::remove(stack.begin(), stack.end(), control), stack.end());
}

void StackingOrder::sync(const Control* parent) {
    // Qt draws later siblings over earlier ones: raising each from the bottom up leaves its
    // order equal to ours.
    const auto& stack = stacks_[parent];
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        if (QWidget* widget = (*it)->widget()) {
            widget->raise();
        }
    }
}

}  // namespace toolkit
