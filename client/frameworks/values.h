#pragma once

#include <QVariant>

namespace tessor::client {

// No value: null, invalid, or only blanks (what an empty editor or a cleared combo leaves).
inline bool blank(const QVariant& v) { return v.isNull() || !v.isValid() || v.toString().trimmed().isEmpty(); }

}  // namespace tessor::client
