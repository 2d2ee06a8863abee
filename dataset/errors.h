#pragma once

#include "database/connection.h"

namespace tessor::data {

// A value, a required field or a rule refused by the client. The standard error box
// shows message(). Derived from DbError so that one handler serves both.
class DataError : public DbError {
public:
    explicit DataError(const QString& message, const QString& code = {}) : DbError(message, code) {}
};

// A row another user changed or deleted since it was read: the write was refused and
// the clerk's values are kept. Reading the row again shows what is stored now.
class WriteConflict : public DataError {
public:
    // `where` names the row in a list of several ("（第 3 行）").
    explicit WriteConflict(bool deleted, const QString& where = {})
        : DataError((deleted ? QStringLiteral("该记录已被其他用户删除，您的修改没有保存")
                             : QStringLiteral("该记录已被其他用户修改，您的修改没有保存，请重新读取后再修改")) +
                        where,
                    QStringLiteral("40001")),
          deleted_(deleted) {}
    bool deleted() const { return deleted_; }

private:
    bool deleted_;
};

// A silent stop: a hook throws it to cancel the operation without a message.
struct Abort {};

}  // namespace tessor::data
