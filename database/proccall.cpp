/*
 * Calls a PostgreSQL function in the manner of a stored procedure and copies its rows into memory.
 * Parameters are gathered with param or setValue and matched by name, ignoring '@' and case. exec
 * sends the In and InOut parameters as named arguments and stores every returned row in result_.
 * It then refills the Out, InOut and ReturnValue parameters from that result, so value and
 * returnValue give outputs only after exec.
 */
#include "database/proccall.h"

#include <QSqlRecord>

namespace tessor {

int ResultTable::column(const QString& name) const {
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QVariant ResultTable::value(int row, const QString& name) const {
    const int c = column(name);
    if (c < 0 || row < 0 || row >= rows.size()) return {};
    return rows[row][c];
}

// Reads every remaining row, leaving the query past its last row.
ResultTable ResultTable::read(QSqlQuery& query) {
    ResultTable t;
    const QSqlRecord rec = query.record();
    const int n = rec.count();
    for (int i = 0; i < n; ++i) t.columns << rec.fieldName(i);
    while (query.next()) {
        QVariantList row;
        row.reserve(n);
        for (int i = 0; i < n; ++i) row << query.value(i);
        t.rows << row;
    }
    return t;
}

ProcCall::ProcCall(Connection& connection, QString procedure)
    : connection_(connection), procedure_(std::move(procedure)) {}

QString ProcCall::argName(const QString& name) {
    return (name.startsWith(u'@') ? name.mid(1) : name).toLower();
}

// "@BillType" and "billtype" find the same parameter, and the first match wins.
ProcCall::Param* ProcCall::find(const QString& name) {
    for (Param& p : params_)
        if (argName(p.name) == argName(name)) return &p;
    return nullptr;
}

const ProcCall::Param* ProcCall::find(const QString& name) const {
    return const_cast<ProcCall*>(this)->find(name);
}

// Declaring a name again replaces the whole entry but keeps its place in the list.
ProcCall& ProcCall::param(const QString& name, QMetaType::Type type, Direction direction, const QVariant& value) {
    if (Param* p = find(name)) {
        *p = Param{name, type, direction, value};
    } else {
        params_.append(Param{name, type, direction, value});
    }
    return *this;
}

void ProcCall::setValue(const QString& name, const QVariant& value) {
    if (Param* p = find(name)) {
        p->value = value;
    } else {
        // An unknown name becomes an In parameter typed after its value.
        params_.append(Param{name, QMetaType::Type(value.typeId()), In, value});
    }
}

QVariant ProcCall::value(const QString& name) const {
    const Param* p = find(name);
    return p ? p->value : QVariant();
}

QVariant ProcCall::returnValue() const {
    for (const Param& p : params_)
        if (p.direction == ReturnValue) return p.value;
    return {};
}

void ProcCall::exec() {
    QStringList args;
    QVariantMap binds;
    int n = 0;
    for (const Param& p : params_) {
        if (p.direction != In && p.direction != InOut) continue;
        // Placeholders are numbered over input parameters only. @A In, @B Out, @C In give "a =>
        // :p0, c => :p1".
        const QString placeholder = QStringLiteral(":p%1").arg(n++);
        args << argName(p.name) + QStringLiteral(" => ") + placeholder;
        const QMetaType::Type t = p.type == QMetaType::UnknownType ? QMetaType::QString : p.type;
        // An unset value is bound as a null of the declared type, or of QString when the type is
        // unknown.
        binds.insert(placeholder, p.value.isValid() ? p.value : QVariant(QMetaType(t)));
    }
    // The procedure name comes from our code, never from input.
    const QString sql = QStringLiteral("select * from ") + procedure_.toLower() + u'(' + args.join(QStringLiteral(", ")) + u')';
    // On failure this throws before result_ or any parameter value is touched.
    QSqlQuery q = connection_.exec(sql, binds);
    result_ = ResultTable::read(q);

    // A single column named like the procedure marks a function that returns one plain value.
    const bool scalar = result_.columns.size() == 1 && result_.columns[0].compare(procedure_, Qt::CaseInsensitive) == 0;
    for (Param& p : params_) {
        if (p.direction == Out || p.direction == InOut) {
            // Only row 0 is read; a missing row or column leaves a null value.
            p.value = result_.value(0, argName(p.name));
        } else if (p.direction == ReturnValue) {
            // Any other result shape gives 0 rather than null.
            p.value = scalar ? result_.value(0, result_.columns[0]) : QVariant(0);
        }
    }
}

}  // namespace tessor
