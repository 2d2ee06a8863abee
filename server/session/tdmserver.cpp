#include "server/session/tdmserver.h"

namespace tessor::server {

TdmServer::TdmServer(const ServerSettings& settings, QObject* parent)
    : QObject(parent), settings_(settings) {
    usage_.setSourceModel(&state_);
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

void TdmServer::addClient(const QString& ip, const QString& host, int port, const QDateTime& inTime) {
    StateRow row{0, ip.left(50), host.left(50), port, inTime.addMSecs(-inTime.time().msec()), {}, {}};
    const QVariant id = sys_.scalar(QStringLiteral("insert into tState(lIp, lUser, lPort, lIntime) "
                                                   "values (:ip, :user, :port, :t) returning lID"),
                                    {{QStringLiteral("ip"), row.ip},
                                     {QStringLiteral("user"), row.user},
                                     {QStringLiteral("port"), port},
                                     {QStringLiteral("t"), row.inTime}});
    row.id = id.toInt();
    state_.append(row);
}

bool TdmServer::setAccount(const QString& ip, int port, const QString& accountBook, const QString& userName) {
    const int r = state_.findPeer(ip, port);
    if (r < 0) return false;
    StateRow row = *state_.row(r);
    row.accountName = accountBook.left(50);
    row.operateName = userName.left(50);
    sys_.exec(QStringLiteral("update tState set lOperateName = :user, lAccountName = :book where lID = :id"),
              {{QStringLiteral("user"), row.operateName},
               {QStringLiteral("book"), row.accountName},
               {QStringLiteral("id"), row.id}});
    state_.update(r, row);
    return true;
}

bool TdmServer::removeClient(const QString& ip, int port) {
    const int r = state_.findPeer(ip, port);
    if (r < 0) return false;
    removeRow(state_.row(r)->id);
    return true;
}

void TdmServer::removeRow(int id) {
    sys_.exec(QStringLiteral("delete from tState where lID = :id"), {{QStringLiteral("id"), id}});
    const int r = state_.findId(id);
    if (r >= 0) state_.remove(r);
}

}  // namespace tessor::server
