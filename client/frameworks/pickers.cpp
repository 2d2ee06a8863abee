#include "client/frameworks/pickers.h"

#include <QHash>

namespace tessor::client {

namespace {
// Keeps one dialog function per picker kind; installPicker replaces any earlier one. pick returns
// 0 when nothing is installed or the stored function is empty.
QHash<int, std::function<int(QWidget*)>>& pickers() {
    static QHash<int, std::function<int(QWidget*)>> p;
    return p;
}
}  // namespace

int pick(Picker picker, QWidget* parent) {
    const auto it = pickers().constFind(int(picker));
    return it == pickers().cend() || !*it ? 0 : (*it)(parent);
}

void installPicker(Picker picker, std::function<int(QWidget* parent)> show) {
    pickers().insert(int(picker), std::move(show));
}

}  // namespace tessor::client
