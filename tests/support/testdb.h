#pragma once

#include <QString>
#include <memory>

#include "database/connection.h"

namespace tessor::test {

// Where the test cluster is (set by CTest: TESSOR_TEST_PGPORT, TESSOR_TEST_PASSWORD), as
// the owner role of its databases.
ConnectionParams clusterParams();
// The same cluster as the login handed to clients (sa), which may do only what clients do.
ConnectionParams clientParams();

// A fresh database for one test case, copied from a template, dropped again at the end.
class TestDatabase {
public:
    enum Kind { Account, System };
    explicit TestDatabase(Kind kind = Account);
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    const QString& name() const { return name_; }
    // A connection to this database, opened on first use.
    Connection& connection();
    // Runs SQL text (several statements allowed) on it; fails the test on error.
    void run(const QString& sql);

private:
    QString name_;
    std::unique_ptr<Connection> connection_;
};

// Runs statements on the cluster's maintenance database as the client login.
void clusterExec(const QString& sql);

}  // namespace tessor::test
