#pragma once

#include <QObject>
#include <QTimer>

#include <memory>

#include "database/connection.h"
#include "database/proccall.h"
#include "server/session/serversettings.h"
#include "server/session/statemodel.h"
#include "server/session/statewriter.h"

namespace tessor::server {

// The server's data module: the system connection, the connected clients (tState)
// with the account-usage view over them, and the account-book list.
class TdmServer : public QObject {
    Q_OBJECT
public:
    explicit TdmServer(const ServerSettings& settings, QObject* parent = nullptr);
    ~TdmServer() override;  // writes what waits

    // Opens the system database and the lists. Rows left in tState by an earlier run
    // are deleted only when `wipeState` is set: a server that could not take the port
    // must not wipe the sessions of the server that holds it. Throws DbError.
    void open(bool wipeState);
    bool isOpen() const { return sys_.isOpen(); }

    const ServerSettings& settings() const { return settings_; }
    Connection& sys() { return sys_; }

    StateModel* state() { return &state_; }
    // "select * from tState where lAccountName<>''"
    UsageModel* usage() { return &usage_; }

    // tState changes. The lists change at once; the changes are handed to the state
    // writer by flushState(), which runs as soon as the event loop has served the
    // messages that are waiting, so no reply waits for the database.
    // addClient throws DbError when no row key can be had (nothing is changed then).
    void addClient(const QString& ip, const QString& host, int port, const QDateTime& inTime);
    bool setAccount(const QString& ip, int port, const QString& accountBook, const QString& userName);
    bool removeClient(const QString& ip, int port);
    void removeRow(int id);
    void flushState();
    // Some change is not in the table yet.
    bool statePending() const { return !pending_.isEmpty() || (writer_ && writer_->busy()); }
    void reloadState();  // waits until the table holds every change first; throws DbError

    // "select * from tAccount"
    const ResultTable& accounts() const { return accounts_; }
    void reloadAccounts();

    // The logged-in administrator's sID (0 before the first login); kept after a
    // logout. No password is kept: checks ask the database.
    int adminId() const { return adminId_; }
    void setAdminId(int id) { adminId_ = id; }

Q_SIGNALS:
    void accountsChanged();
    // The database could not be reached (why), or could again; tState catches up then.
    void databaseLinkChanged(bool up, const QString& reason);

private:
    int nextStateId();
    void scheduleFlush();
    void setLinkUp(bool up, const QString& reason = {});

    ServerSettings settings_;
    Connection sys_;
    StateModel state_;
    // Keys are drawn from the table's own sequence ahead of the rows, so a row can be
    // updated or deleted by key before it is written.
    QList<int> freeIds_;
    StateChanges pending_;
    QTimer flushTimer_;
    std::unique_ptr<StateWriter> writer_;
    UsageModel usage_;
    ResultTable accounts_;
    int adminId_ = 0;
    bool linkUp_ = true;
};

}  // namespace tessor::server
