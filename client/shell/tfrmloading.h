#pragma once

namespace tessor {
class SplashWindow;
}

namespace tessor::client {

// The splash window: created hidden at start-up, shown by "关于...", closed (and
// freed) by a click or whenever the login dialog is shown.
SplashWindow* splashWindow();  // null when none exists
SplashWindow* createSplash();  // creates it hidden unless it exists
void showSplash();
void closeSplash();

}  // namespace tessor::client
