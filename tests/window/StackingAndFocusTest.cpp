// The stacking order of a window's controls and its focus cycle, on their own.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/FocusCycle.h"
#include "toolkit/StackingOrder.h"
#include "toolkit/WindowlessControl.h"

namespace {

using toolkit::Control;

// Builds a windowless common-dialog control with no parent, setting only its name and designed
// stacking place, so the order and the cycle can be tested without any real widget.
std::unique_ptr<Control> component(const char* name, int stackPlace) {
    toolkit::ControlDesign design;
    design.name = QString::fromUtf8(name);
    design.kind = toolkit::ControlKind::CommonDlg;
    design.stackPlace = stackPlace;
    return std::make_unique<toolkit::WindowlessControl>(nullptr, design);
}

// Joins the names top-first with single spaces, so that b, d, c and a give "b d c a" and each
// expected stack reads as one string.
std::string names(const std::vector<Control*>& stack) {
    std::string joined;
    for (const Control* control : stack) {
        joined += (joined.empty() ? "" : " ") + control->name().toStdString();
    }
    return joined;
}

TEST(StackingOrderTest, BuildsFromTheDesignedPlacesAndKeepsChanges) {
    const auto a = component("a", 2);
    const auto b = component("b", 0);
    const auto c = component("c", 1);
    const auto d = component("d", 0);
    const auto e = component("e", 0);
    toolkit::StackingOrder order;
    order.build({a.get(), b.get(), c.get(), d.get()});
    // Sorted by designed place ascending: b and d (0), then c (1), then a (2); b stays ahead of d
    // because it was given first. e is built but not passed in, so the changes below can add it.
    EXPECT_EQ(names(order.of(nullptr)), "b d c a");  // equal places keep the design's order

    struct Change {
        const char* what;
        std::function<void()> apply;
        const char* stack;
    };
    // The changes run in sequence on the same order, so each row's expected stack follows from the
    // rows before it; each removal of e returns the list to "b d c a" before the next insert.
    const Change changes[] = {
        {"copy below its source", [&] { order.insertBelow(nullptr, e.get(), d.get()); },
         "b d e c a"},
        {"taken out", [&] { order.remove(nullptr, e.get()); }, "b d c a"},
        {"at the top", [&] { order.insert(nullptr, e.get(), 0); }, "e b d c a"},
        {"taken out again", [&] { order.remove(nullptr, e.get()); }, "b d c a"},
        {"a place past the bottom is the bottom", [&] { order.insert(nullptr, e.get(), 99); },
         "b d c a e"},
        {"taken out once more", [&] { order.remove(nullptr, e.get()); }, "b d c a"},
        {"a place above the top is the top", [&] { order.insert(nullptr, e.get(), -3); },
         "e b d c a"},
        {"below a control that is not there: the bottom",
         [&] {
             // a is taken out before e is asked to go below it, so insertBelow finds no a and puts
             // e at the bottom, giving "b d c e".
             order.remove(nullptr, e.get());
             order.remove(nullptr, a.get());
             order.insertBelow(nullptr, e.get(), a.get());
         },
         "b d c e"},
    };
    for (const Change& change : changes) {
        change.apply();
        EXPECT_EQ(names(order.of(nullptr)), change.stack) << change.what;
    }
    // Each parent has a list of its own.
    order.insert(b.get(), a.get(), 0);
    // Inserting under b gives b a list holding only a, and the top-level list is left as it was.
    EXPECT_EQ(names(order.of(b.get())), "a");
    EXPECT_EQ(names(order.of(nullptr)), "b d c e");
    // After clear, the top-level list reads as empty.
    order.clear();
    EXPECT_TRUE(order.of(nullptr).empty());
}

TEST(FocusCycleTest, TakesShownEnabledTabStopsByTabOrderTiesAsGiven) {
    using toolkit::FocusStop;
    // tab stop, shown, enabled, tab order
    const std::vector<FocusStop> stops = {
        {true, true, true, 2},   // 0
        {true, true, true, 0},   // 1
        {false, true, true, 0},  // 2: no tab stop
        {true, true, true, 0},   // 3: tied with 1, after it
        {true, false, true, 1},  // 4: hidden
        {true, true, false, 1},  // 5: disabled
        {true, true, true, 1},   // 6
        {true, true, true, -1},  // 7: numbered lowest
    };
    // The result is indices into stops, not tab order values: the eligible stops are 7 (-1), 1 and
    // 3 (0, in that order), 6 (1) and 0 (2), which gives 7, 1, 3, 6, 0.
    EXPECT_EQ(toolkit::focusCycleOrder(stops), (std::vector<int>{7, 1, 3, 6, 0}));
    EXPECT_TRUE(toolkit::focusCycleOrder({}).empty());
}

TEST(FocusCycleTest, NextPlaceWrapsAtBothEnds) {
    struct Move {
        int size, current;
        bool forward;
        int next;
    };
    const Move moves[] = {
        {3, 0, true, 1},   {3, 2, true, 0}, {3, 0, false, 2}, {3, 1, false, 0},  {3, -1, true, 0},
        {3, -1, false, 2}, {1, 0, true, 0}, {1, 0, false, 0}, {0, -1, true, -1}, {3, 7, true, 0},
    };
    // The table expects a current place of -1 to go to the first place forward and the last place
    // backward, an empty cycle to give -1, and an out-of-range current of 7 to go forward to 0.
    for (const Move& m : moves) {
        EXPECT_EQ(toolkit::nextInCycle(m.size, m.current, m.forward), m.next)
            << m.size << " " << m.current << " " << m.forward;
    }
}

}  // namespace
