#pragma once
// Helpers for tests of the master-data tables and procedures.

#include <QElapsedTimer>
#include <QThread>

#include <future>

#include "database/connection.h"
#include "tests/support/testdb.h"

namespace tessor::test {

// The message of the error `sql` raises, or an empty text when it succeeds.
inline QString errorOf(Connection& c, const QString& sql, const QVariantMap& params = {}) {
    try {
        c.exec(sql, params);
        return {};
    } catch (const DbError& e) {
        return e.message();
    }
}

// Runs `sql` in a transaction of its own, on a connection of its own, on another thread;
// the future yields the error message, or an empty text once it committed.
inline std::future<QString> inOtherTransaction(const QString& database, const QString& sql) {
    return std::async(std::launch::async, [database, sql] {
        Connection c;
        c.setParams(clusterParams());
        c.setDatabase(database);
        c.open();
        c.begin();
        try {
            c.exec(sql);
            c.commit();
            return QString();
        } catch (const DbError& e) {
            c.rollback();
            return e.message();
        }
    });
}

// Waits until a session of this database waits for an advisory lock (at most 10 s).
inline bool otherSessionWaitsForLock(Connection& c) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 10000) {
        const int waiting = c.scalar(QStringLiteral(
                                         "select count(*) from pg_locks where locktype = 'advisory' and not granted"
                                         " and database = (select oid from pg_database where datname = current_database())"))
                                .toInt();
        if (waiting > 0) return true;
        QThread::msleep(20);
    }
    return false;
}

// The rows of a query as one text: columns joined by "|", rows by ",".
inline QString rowsText(Connection& c, const QString& sql, const QVariantMap& params = {}) {
    QSqlQuery q = c.exec(sql, params);
    QStringList rows;
    while (q.next()) {
        QStringList cols;
        for (int i = 0; i < q.record().count(); ++i) cols << q.value(i).toString();
        rows << cols.join(u'|');
    }
    return rows.join(u',');
}

}  // namespace tessor::test
