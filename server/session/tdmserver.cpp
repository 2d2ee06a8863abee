/*
 * Keeps the GUI's copy of tState current at once and writes the same changes to the database
 * later. addClient, setAccount, removeClient and removeRow change state_ immediately and record
 * each change in pending_; scheduleFlush starts a zero-interval timer, so flushState hands
 * pending_ to the StateWriter once the event loop has served what is waiting. open must come
 * first: it opens the system connection, creates the writer and loads the state and account lists.
 * Link reports from the writer and from the system connection's reopen hook meet in setLinkUp,
 * which signals only on a change.
 */
#include "server/session/tdmserver.h"

#include <algorithm>
#include <utility>

namespace tessor::server {

TdmServer::TdmServer(const ServerSettings& settings, QObject* parent)
    : QObject(parent), settings_(settings) {
    // The proxy reads state_ directly, and its filter relies on the source being a StateModel.
    usage_.setSourceModel(&state_);
    flushTimer_.setSingleShot(true);
    // Single-shot with interval 0: all changes made in one burst of messages share one flush.
    flushTimer_.setInterval(0);
    connect(&flushTimer_, &QTimer::timeout, this, &TdmServer::flushState);
}

TdmServer::~TdmServer() {
    // Hands over the last pending changes before the writer is destroyed, and the writer's
    // destructor waits for them.
    flushState();
    writer_.reset();  // writes what was handed over
}

void TdmServer::open(bool wipeState) {
    if (!sys_.isOpen()) {
        const auto params = ConnectionParams::parse(settings_.lanString());
        if (!params) throw DbError(QStringLiteral("无效的数据源: ") + settings_.lanServer);
        sys_.setParams(*params);
        sys_.setDatabase(settings_.systemDatabase);
        // A successful reopen of the system connection also counts as the link being back.
        sys_.setReopenHook([this](Connection&) { setLinkUp(true); });
        sys_.open();
    }
    // The writer gets its own connection with the same parameters and database as sys_; it is made
    // only once, even when open runs again.
    if (!writer_) {
        writer_ = std::make_unique<StateWriter>(sys_.params(), sys_.database());
        connect(writer_.get(), &StateWriter::linkLost, this, [this](const QString& why) { setLinkUp(false, why); });
        connect(writer_.get(), &StateWriter::linkRestored, this, [this] { setLinkUp(true); });
    }
    if (wipeState) sys_.exec(QStringLiteral("delete from tState"));
    reloadState();
    reloadAccounts();
}

void TdmServer::reloadState() {
    // Pending changes are posted and the writer synced first, so the select sees the changes made
    // through this server before it replaces the list.
    flushState();
    if (writer_) writer_->sync();
    QSqlQuery q = sys_.exec(QStringLiteral(
        "select lID, lIp, lUser, lPort, lIntime, lOperateName, lAccountName from tState order by lID"));
    QList<StateRow> rows;
    while (q.next())
        rows.append(StateRow{q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(), q.value(3).toInt(),
                             q.value(4).toDateTime(), q.value(5).toString(), q.value(6).toString()});
    state_.reset(rows);
}

void TdmServer::reloadAccounts() {
    QSqlQuery q = sys_.exec(QStringLiteral("select * from tAccount order by aId"));
    accounts_ = ResultTable::read(q);
    Q_EMIT accountsChanged();
}

// Keys are fetched 256 at a time from tState's serial sequence and handed out in order; only a
// call that finds the list empty touches the database.
int TdmServer::nextStateId() {
    if (freeIds_.isEmpty()) {
        QSqlQuery q = sys_.exec(QStringLiteral(
            "select nextval(pg_get_serial_sequence('tstate', 'lid')) from generate_series(1, 256)"));
        while (q.next()) freeIds_.append(q.value(0).toInt());
    }
    return freeIds_.takeFirst();
}

void TdmServer::setLinkUp(bool up, const QString& reason) {
    if (up == linkUp_) return;
    linkUp_ = up;
    Q_EMIT databaseLinkChanged(up, reason);
}

void TdmServer::scheduleFlush() {
    // An active timer already covers this change.
    if (!flushTimer_.isActive()) flushTimer_.start();
}

void TdmServer::addClient(const QString& ip, const QString& host, int port, const QDateTime& inTime) {
    // The key comes first, so if nextStateId throws nothing has changed. IP and host are cut to 50
    // characters and milliseconds are dropped, e.g. 10:15:30.742 becomes 10:15:30, so list and
    // table hold the same values.
    StateRow row{nextStateId(), ip.left(50), host.left(50), port, inTime.addMSecs(-inTime.time().msec()), {}, {}};
    state_.append(row);
    pending_.inserts.append(row);
    scheduleFlush();
}

bool TdmServer::setAccount(const QString& ip, int port, const QString& accountBook, const QString& userName) {
    const int r = state_.findPeer(ip, port);
    if (r < 0) return false;
    StateRow row = *state_.row(r);
    row.accountName = accountBook.left(50);
    row.operateName = userName.left(50);
    state_.update(r, row);
    auto& inserts = pending_.inserts;
    // A row still waiting to be inserted is rewritten in place, so its insert carries the new
    // names and no update is sent for a row not yet in the table; otherwise the hash keeps only
    // the latest names for each id.
    auto waiting = std::find_if(inserts.begin(), inserts.end(), [&](const StateRow& i) { return i.id == row.id; });
    if (waiting != inserts.end())
        *waiting = row;
    else
        pending_.updates.insert(row.id, row);
    scheduleFlush();
    return true;
}

bool TdmServer::removeClient(const QString& ip, int port) {
    const int r = state_.findPeer(ip, port);
    if (r < 0) return false;
    // Removal goes by key: the list row is dropped and its delete is queued.
    removeRow(state_.row(r)->id);
    return true;
}

void TdmServer::removeRow(int id) {
    const int r = state_.findId(id);
    if (r >= 0) state_.remove(r);
    // The delete is queued even when no list row has this id.
    pending_.deletes.append(id);
    scheduleFlush();
}

void TdmServer::flushState() {
    flushTimer_.stop();
    // std::exchange posts the pending batch and leaves an empty one; without a writer the changes
    // stay pending.
    if (writer_) writer_->post(std::exchange(pending_, {}));
}

}  // namespace tessor::server
