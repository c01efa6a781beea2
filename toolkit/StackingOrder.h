// The stacking order of a window's controls: one list per parent (null for the window
// itself), top first. Qt's order of sibling widgets is kept equal to it.
#pragma once

#include <map>
#include <vector>

namespace toolkit {

class Control;

class StackingOrder {
  public:
    // The controls of `parent`, top first.
    const std::vector<Control*>& of(const Control* parent) const;

    // Stacks each control under its parent at its designed place; ties keep the given order.
    void build(const std::vector<Control*>& controls);
    // At `place` among the controls of `parent` (0 is the top), held within the list.
    void insert(const Control* parent, Control* control, int place);
    // Directly below `source`, or at the bottom when `source` is not among them.
    void insertBelow(const Control* parent, Control* control, const Control* source);
    void remove(const Control* parent, Control* control);
    void clear() { stacks_.clear(); }

  private:
    void sync(const Control* parent);

    std::map<const Control*, std::vector<Control*>> stacks_;
};

}  // namespace toolkit
