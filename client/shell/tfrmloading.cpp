/*
 * Keeps at most one splash window, held in a QPointer that turns null when the window is
 * destroyed. splashWindow therefore returns null once the window has been freed, and the next
 * createSplash or showSplash builds a new one.
 */
#include "client/shell/tfrmloading.h"

#include <QPointer>

#include "protocol/product.h"
#include "widgets/msgbox.h"
#include "widgets/splash.h"

namespace tessor::client {

namespace {
QPointer<SplashWindow>& instance() {
    static QPointer<SplashWindow> p;
    return p;
}
}  // namespace

SplashWindow* splashWindow() { return instance().data(); }

SplashWindow* createSplash() {
    if (!instance()) {
        // The message-box title is set once, when the first splash window is created.
        msg::setTitle(productTitle());  // the application's title
        instance() = new SplashWindow;
    }
    return instance();
}

void showSplash() {
    SplashWindow* s = createSplash();
    s->show();
    s->raise();
}

void closeSplash() {
    if (instance()) instance()->close();
}

}  // namespace tessor::client
