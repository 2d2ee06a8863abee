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
};

}  // namespace tessor::ui
