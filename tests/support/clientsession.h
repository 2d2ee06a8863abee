#pragma once

#include <memory>

#include "client/session/tdmclient.h"
#include "tests/support/testdb.h"

namespace tessor::test {

// A logged-in client on a fresh account book, without Tessorsrv: the data module with
// its account connection open on a copy of the template, and the session of a user.
// The template's administrator "admin" is logged in at first.
class ClientSession {
public:
    ClientSession();
    ~ClientSession();

    TestDatabase& db() { return *db_; }
    client::TdmClient& dm() { return *dm_; }
    Connection& account() { return dm_->account(); }

    // Logs in as the tUser row with this code: session values, and the rights of its
    // groups for a non-administrator.
    void loginAs(const QString& userCode);
    // Adds a clerk (not an administrator) in a group of its own holding `rights`
    // ("fInsert,fEdit,…" or "all") for each (module, action name), then logs in as it.
    void loginAsClerk(const QList<QPair<int, QString>>& functions, const QString& rights = QStringLiteral("all"));
    void setInEffect(bool inEffect);

private:
    std::unique_ptr<TestDatabase> db_;
    std::unique_ptr<client::TdmClient> dm_;
};

// Chooses page function (module, action) as its page does: its window opens with
// `caption` and no message, and choosing it again brings the same window (one instance
// per window class). Fails the running test otherwise; the window is deleted after.
void checkPageFunction(int module, const QString& action, const QString& caption);

}  // namespace tessor::test
