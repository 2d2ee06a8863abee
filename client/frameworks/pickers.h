#pragma once

#include <functional>

class QWidget;

namespace tessor::client {

// The shared pickers of products, customers and providers, one dialog each for the run.
// A result greater than 0 is the chosen row's fID; anything else means nothing was
// chosen. The picker windows install themselves; until one is installed, picking
// chooses nothing.
enum class Picker { Product, Customer, Provider };

int pick(Picker picker, QWidget* parent);
void installPicker(Picker picker, std::function<int(QWidget* parent)> show);

}  // namespace tessor::client
