/*
 * Holds the tState rows in a flat list for table views, plus a proxy that shows only the rows with
 * an account book. StateModel answers Qt's model queries from rows_ and changes it only through
 * reset, append, update and remove, each wrapped in the matching begin/end calls or in dataChanged
 * so attached views stay in step. The finders return a list position that callers pass back to
 * update or remove, and positions shift after any remove. UsageModel sits over a StateModel,
 * renames two headers and filters on the account name.
 */
#include "server/session/statemodel.h"

namespace tessor::server {

// Flat table: only the invisible root has children, so any valid parent reports zero rows; columns
// below follow the same rule.
int StateModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

int StateModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant StateModel::data(const QModelIndex& index, int role) const {
    // Only the display and edit roles carry values; rows past the end and every other role yield
    // an empty QVariant.
    if (!index.isValid() || index.row() >= rows_.size() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const StateRow& r = rows_[index.row()];
    switch (index.column()) {
        case Ip: return r.ip;
        case User: return r.user;
        case Port: return r.port;
        case InTime:
            // The display role formats the time as text to the second; the edit role keeps the
            // QDateTime so sorting gets the typed value.
            return role == Qt::DisplayRole ? QVariant(r.inTime.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")))
                                           : QVariant(r.inTime);
        case OperateName: return r.operateName;
        case AccountName: return r.accountName;
    }
    return {};
}

QVariant StateModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
        case Ip: return QStringLiteral("客户端IP");
        case User: return QStringLiteral("主机名");
        case Port: return QStringLiteral("端口号");
        case InTime: return QStringLiteral("进入时间");
        case OperateName: return QStringLiteral("操作员");
        case AccountName: return QStringLiteral("帐套名");
    }
    return {};
}

// Linear scan that returns the first row whose port and ip both match, or -1; any later duplicate
// of the same peer is never found.
int StateModel::findPeer(const QString& ip, int port) const {
    for (int i = 0; i < rows_.size(); ++i)
        if (rows_[i].port == port && rows_[i].ip == ip) return i;
    return -1;
}

int StateModel::findId(int id) const {
    for (int i = 0; i < rows_.size(); ++i)
        if (rows_[i].id == id) return i;
    return -1;
}

// Replaces the whole list; views drop their selections and re-read every row.
void StateModel::reset(const QList<StateRow>& rows) {
    beginResetModel();
    rows_ = rows;
    endResetModel();
}

void StateModel::append(const StateRow& row) {
    const int n = int(rows_.size());
    // Always appends at the end: n is the new row's position, e.g. with 3 rows the new one becomes
    // row 3.
    beginInsertRows({}, n, n);
    rows_.append(row);
    endInsertRows();
}

void StateModel::update(int r, const StateRow& row) {
    rows_[r] = row;
    // The whole row is replaced, so every column from 0 to ColumnCount-1 is reported changed.
    Q_EMIT dataChanged(index(r, 0), index(r, ColumnCount - 1));
}

void StateModel::remove(int r) {
    beginRemoveRows({}, r, r);
    rows_.removeAt(r);
    endRemoveRows();
}

UsageModel::UsageModel(QObject* parent) : QSortFilterProxyModel(parent) {}

QVariant UsageModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        // Only the User and Port headers differ in this view; every other header comes from the
        // source model.
        if (section == StateModel::User) return QStringLiteral("客户机名");
        if (section == StateModel::Port) return QStringLiteral("端口");
    }
    return QSortFilterProxyModel::headerData(section, orientation, role);
}

// The source is cast to StateModel without a check, so the proxy must be given a StateModel; row()
// yields null for a position out of range, which is rejected, and a row is kept only when its
// account name is non-empty.
bool UsageModel::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
    const auto* states = static_cast<const StateModel*>(sourceModel());
    const StateRow* row = states->row(sourceRow);
    return row && !row->accountName.isEmpty();
}

}  // namespace tessor::server
