#pragma once

#include <vector>

namespace engine {

class Selectable;

// The keyboard's focus among the controls of the running scene. The focused control is the
// event system's selection; Tab and Shift+Tab move it through order(), wrapping. The ring that
// marks it shows only once the keyboard moved or used the focus, and a press of the pointer
// takes it away again (a tap needs no ring).
class FocusNavigator {
public:
    // The controls the keyboard reaches now, in reading order: top to bottom, then leading to
    // trailing (rows by their screen rectangles). Only active, interactable controls whose
    // centre lies on the screen and is not covered by something drawn over it (a dialog on top
    // keeps the focus among its own controls); a control of a scrolling list counts while the
    // list itself is not covered, wherever it is scrolled to, and the list's controls follow one
    // another at the list's place in the order.
    static std::vector<Selectable*> order();
    // The control after (forward) or before `from` in order(), wrapping; the first (the last)
    // when `from` is none of them; nullptr when the keyboard reaches nothing.
    static Selectable* next(const Selectable* from, bool forward);
    // Tab (forward) or Shift+Tab: focuses the next control and shows the ring. False when none.
    static bool move(bool forward);
    // Gives the focus to the control: selects it (a field starts editing), scrolls it into view
    // in its list.
    static void focus(Selectable& control);

    static bool ringShown();
    static void setRingShown(bool shown);
};

}  // namespace engine
