#ifndef NALVO_WIDGETS_WHEELSCROLL_H
#define NALVO_WIDGETS_WHEELSCROLL_H

class QWidget;

// In a window whose controls slide under the pointer as it scrolls, the
// wheel scrolls: over a combo box, a slider or dial, or a spin box the user
// has not taken, a wheel turn goes on to what holds the control (the scroll
// area or list under it) and leaves the control's value as it was. A
// control is taken while it has the focus (tabbed or clicked into), and
// once pressed, until the pointer leaves it or the window scrolls it away
// from where it was pressed; a taken control's wheel steps its value as
// before. A wheel turn no longer gives these controls the focus. Scroll
// bars, and the window's dialogs, windows of their own, are left as they are.
void LetWheelScrollPastUntakenControls(QWidget* window);

#endif
