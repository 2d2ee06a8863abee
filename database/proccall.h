#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "database/connection.h"

namespace tessor {

// Rows read into memory, columns found by name case-insensitively.
class ResultTable {
public:
    QStringList columns;
    QList<QVariantList> rows;

    int rowCount() const { return int(rows.size()); }
    int column(const QString& name) const;  // -1 when absent
    QVariant value(int row, const QString& column) const;
    static ResultTable read(QSqlQuery& query);
};

// A stored procedure called by name with "@"-parameters, mapped onto a PostgreSQL
// function of the same name: input parameters become named arguments ("@BillType"
// is the argument billtype), OUT parameters are the function's OUT columns, a result
// set is what the function returns, and "@RETURN_VALUE" is the value of a function
// that returns one plain value.
class ProcCall {
public:
    enum Direction { In, Out, InOut, ReturnValue };

    ProcCall(Connection& connection, QString procedure);

    ProcCall& param(const QString& name, QMetaType::Type type, Direction direction = In, const QVariant& value = {});
    void setValue(const QString& name, const QVariant& value);
    QVariant value(const QString& name) const;  // after exec: OUT values too
    QVariant returnValue() const;

    void exec();  // throws DbError
    const ResultTable& result() const { return result_; }
    QString procedure() const { return procedure_; }

private:
    struct Param {
        QString name;  // as declared, with "@"
        QMetaType::Type type;
        Direction direction;
        QVariant value;
    };
    Param* find(const QString& name);
    const Param* find(const QString& name) const;
    static QString argName(const QString& name);

    Connection& connection_;
    QString procedure_;
    QList<Param> params_;
    ResultTable result_;
};

}  // namespace tessor
