#include "server/session/tdmserver.h"

#include <algorithm>
#include <utility>

namespace tessor::server {

TdmServer::TdmServer(const ServerSettings& settings, QObject* parent)
    : QObject(parent), settings_(settings) {
    usage_.setSourceModel(&state_);
    flushTimer_.setSingleShot(true);
    flushTimer_.setInterval(0);
    connect(&flushTimer_, &QTimer::timeout, this, &TdmServer::flushState);
}

TdmServer::~TdmServer() {
    if (sys_.isOpen()) flushState();
}

void TdmServer::open(bool wipeState) {
    if (!sys_.isOpen()) {
        const auto params = ConnectionParams::parse(settings_.lanString());
        if (!params) throw DbError(QStringLiteral("无效的数据源: ") + settings_.lanServer);
        sys_.setParams(*params);
        sys_.setDatabase(settings_.systemDatabase);
        sys_.open();
    }
    if (wipeState) sys_.exec(QStringLiteral("delete from tState"));
    reloadState();
    reloadAccounts();
}

void TdmServer::reloadState() {
    flushState();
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

int TdmServer::nextStateId() {
    if (freeIds_.isEmpty()) {
        QSqlQuery q = sys_.exec(QStringLiteral(
            "select nextval(pg_get_serial_sequence('tstate', 'lid')) from generate_series(1, 64)"));
        while (q.next()) freeIds_.append(q.value(0).toInt());
    }
    return freeIds_.takeFirst();
}

void TdmServer::scheduleFlush() {
    if (!flushTimer_.isActive()) flushTimer_.start();
}

void TdmServer::addClient(const QString& ip, const QString& host, int port, const QDateTime& inTime) {
    StateRow row{nextStateId(), ip.left(50), host.left(50), port, inTime.addMSecs(-inTime.time().msec()), {}, {}};
    state_.append(row);
    inserts_.append(row);
    scheduleFlush();
}

bool TdmServer::setAccount(const QString& ip, int port, const QString& accountBook, const QString& userName) {
    const int r = state_.findPeer(ip, port);
    if (r < 0) return false;
    StateRow row = *state_.row(r);
    row.accountName = accountBook.left(50);
    row.operateName = userName.left(50);
    state_.update(r, row);
    auto waiting = std::find_if(inserts_.begin(), inserts_.end(), [&](const StateRow& i) { return i.id == row.id; });
    if (waiting != inserts_.end())
        *waiting = row;
    else
        updates_.insert(row.id, row);
    scheduleFlush();
    return true;
}

bool TdmServer::removeClient(const QString& ip, int port) {
    const int r = state_.findPeer(ip, port);
    if (r < 0) return false;
    removeRow(state_.row(r)->id);
    return true;
}

void TdmServer::removeRow(int id) {
    const int r = state_.findId(id);
    if (r >= 0) state_.remove(r);
    deletes_.append(id);
    scheduleFlush();
}

bool TdmServer::flushState() {
    flushTimer_.stop();
    if (!statePending()) return true;
    const QList<StateRow> inserts = std::exchange(inserts_, {});
    const QHash<int, StateRow> updates = std::exchange(updates_, {});
    const QList<int> deletes = std::exchange(deletes_, {});
    auto lit = [this](const QVariant& v) { return sys_.literal(v); };
    try {
        // Each row is inserted before it is named and named before it goes, so the
        // log trigger sees every session whole.
        Transaction t(sys_);
        if (!inserts.isEmpty()) {
            QStringList values;
            for (const StateRow& r : inserts)
                values << u'(' + lit(r.id) + u',' + lit(r.ip) + u',' + lit(r.user) + u',' + lit(r.port) + u',' +
                              lit(r.inTime) + u',' + lit(r.operateName) + u',' + lit(r.accountName) + u')';
            sys_.exec(QStringLiteral("insert into tState(lID, lIp, lUser, lPort, lIntime, lOperateName, lAccountName) "
                                     "values ") + values.join(u','));
        }
        if (!updates.isEmpty()) {
            QStringList values;
            for (const StateRow& r : updates)
                values << u'(' + lit(r.id) + u',' + lit(r.operateName) + u',' + lit(r.accountName) + u')';
            sys_.exec(QStringLiteral("update tState t set lOperateName = v.o, lAccountName = v.a from (values ") +
                      values.join(u',') + QStringLiteral(") v(id, o, a) where t.lID = v.id"));
        }
        if (!deletes.isEmpty()) {
            QStringList ids;
            for (int id : deletes) ids << QString::number(id);
            sys_.exec(QStringLiteral("delete from tState where lID in (") + ids.join(u',') + u')');
        }
        t.commit();
    } catch (const DbError& e) {
        qWarning("tState not written: %s", e.what());
        return false;
    }
    return true;
}

}  // namespace tessor::server
