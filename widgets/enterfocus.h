#pragma once

class QWidget;

namespace tessor {

// Enter pressed in a one-line edit, spin box or combo box of `window` moves the
// focus to the next control in tab order instead of reaching the control. A control
// whose property kKeepEnter is true gets its Enter (an edit where Enter means OK).
void installEnterMovesFocus(QWidget* window);
inline constexpr char kKeepEnter[] = "tessorKeepEnter";

// Moves `window` to the centre of the screen it is on.
void centreOnScreen(QWidget* window);

}  // namespace tessor
