#pragma once

#include "database/connection.h"

namespace tessor::data {

// A value, a required field or a rule refused by the client. The standard error box
// shows message(). Derived from DbError so that one handler serves both.
class DataError : public DbError {
public:
    explicit DataError(const QString& message, const QString& code = {}) : DbError(message, code) {}
};

// A silent stop: a hook throws it to cancel the operation without a message.
struct Abort {};

}  // namespace tessor::data
