#include "client/shell/tfrmloading.h"

#include <QApplication>
#include <QPointer>

#include "protocol/product.h"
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
        QApplication::setApplicationDisplayName(productTitle());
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
