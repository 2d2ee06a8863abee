#pragma once

namespace tessor::ui {

// Shows the wait cursor while it lives; the cursor comes back on every exit, also
// when an exception leaves the scope. Guards may nest.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
    // Gives the normal cursor back early (before a message box).
    void restore();

private:
    bool active_ = true;
};

}  // namespace tessor::ui
