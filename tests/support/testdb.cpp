/*
 * Supplies connection settings for the test PostgreSQL cluster, read from the environment with
 * fixed fallbacks, and manages one throwaway database per TestDatabase. The constructor copies a
 * template into a uniquely named database through clusterExec on the maintenance database.
 * connection() opens a connection to it on first use, and the destructor closes that connection
 * before the forced drop.
 */
#include "tests/support/testdb.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTest>

namespace tessor::test {

ConnectionParams clusterParams() {
    ConnectionParams p;
    p.host = QStringLiteral("127.0.0.1");
    p.port = qEnvironmentVariableIntValue("TESSOR_TEST_PGPORT");
    // qEnvironmentVariableIntValue gives 0 both when the variable is unset and when it is not a
    // number, so either case falls back to 54339.
    if (p.port == 0) p.port = 54339;
    p.user = QStringLiteral("tessor_owner");
    p.password = qEnvironmentVariable("TESSOR_TEST_PASSWORD", QStringLiteral("tessor-test"));
    return p;
}

ConnectionParams clientParams() {
    // Only user and password change; host and port stay those of clusterParams.
    ConnectionParams p = clusterParams();
    p.user = QStringLiteral("sa");
    p.password = qEnvironmentVariable("TESSOR_TEST_CLIENT_PASSWORD", QStringLiteral("tessor-client"));
    return p;
}

// Each call opens a connection of its own, as the owner role from clusterParams, on "postgres"
// rather than on a test database, since PostgreSQL cannot create or drop the database a session is
// connected to.
void clusterExec(const QString& sql) {
    Connection c;
    c.setParams(clusterParams());
    c.setDatabase(QStringLiteral("postgres"));
    c.open();
    c.exec(sql);
}

TestDatabase::TestDatabase(Kind kind) {
    // The pid keeps names apart across test programs, and the atomic counter keeps them apart
    // within one. For example, application "tst_upgrade", pid 4242 and serial 0 give
    // "t_tstupgrade_4242_0"; lower-casing and stripping leave a plain unquoted identifier.
    static QAtomicInt serial;
    name_ = QStringLiteral("t_%1_%2_%3")
                .arg(QCoreApplication::applicationName().toLower().remove(QRegularExpression(QStringLiteral("[^a-z0-9]"))))
                .arg(QCoreApplication::applicationPid())
                .arg(serial.fetchAndAddRelaxed(1));
    const QString tpl = kind == Account ? QStringLiteral("tessortem") : QStringLiteral("tessorsys_template");
    clusterExec(QStringLiteral("create database %1 template %2").arg(name_, tpl));
}

TestDatabase::~TestDatabase() {
    // The own connection goes first, so it is not one of the sessions the forced drop has to end.
    connection_.reset();
    // A destructor must not throw, so a failed drop only leaves a warning.
    try {
        clusterExec(QStringLiteral("drop database if exists %1 with (force)").arg(name_));
    } catch (const DbError& e) {
        qWarning("could not drop %s: %s", qPrintable(name_), e.what());
    }
}

Connection& TestDatabase::connection() {
    if (!connection_) {
        connection_ = std::make_unique<Connection>();
        connection_->setParams(clusterParams());
        connection_->setDatabase(name_);
        connection_->open();
    }
    return *connection_;
}

void TestDatabase::run(const QString& sql) {
    try {
        connection().exec(sql);
    } catch (const DbError& e) {
        // QFAIL records the failure and returns from run only; the calling test function goes on.
        QFAIL(qPrintable(e.message()));
    }
}

}  // namespace tessor::test
