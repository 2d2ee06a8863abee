#pragma once

class QPushButton;
class QWidget;

namespace tessor {

// Enter pressed in a one-line edit, spin box or combo box of `window` moves the
// focus to the next control in tab order instead of reaching the control. A control
// whose property kKeepEnter is true gets its Enter (an edit where Enter means OK).
// In the last input (isLastInput) of a window with an OK button (setEnterButton),
// Enter presses that button: there is no further field to move to.
void installEnterMovesFocus(QWidget* window);
inline constexpr char kKeepEnter[] = "tessorKeepEnter";

// Marks `button` as its dialog's OK button (kEnterButton) and makes it the default, so
// Enter on a control that does not take it presses the button.
void setEnterButton(QPushButton* button);
inline constexpr char kEnterButton[] = "tessorEnterButton";
// The first marked button of `window` that is visible and enabled, or null.
QPushButton* enterButton(QWidget* window);
// Whether only buttons follow `control` in its window's tab order.
bool isLastInput(QWidget* control);

// Moves `window` to the centre of the screen it is on.
void centreOnScreen(QWidget* window);

}  // namespace tessor
