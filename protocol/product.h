#pragma once

#include <QString>

namespace tessor {

// Caption of both programs' main windows and title of the login dialog.
inline QString productTitle() { return QStringLiteral("Tessor 纺织服装企业管理系统"); }

}  // namespace tessor
