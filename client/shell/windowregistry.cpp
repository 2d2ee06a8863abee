#include "client/shell/windowregistry.h"

#include <QHash>

namespace tessor::client {

namespace {
QHash<QString, WindowFactory>& registry() {
    static QHash<QString, WindowFactory> r;
    return r;
}
}  // namespace

void registerWindow(const QString& actionName, WindowFactory factory) { registry().insert(actionName, std::move(factory)); }

const WindowFactory* windowFactory(const QString& actionName) {
    const auto it = registry().constFind(actionName);
    return it == registry().cend() ? nullptr : &it.value();
}

}  // namespace tessor::client
