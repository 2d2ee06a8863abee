#pragma once

#include <QAbstractTableModel>
#include <QDateTime>
#include <QList>
#include <QSortFilterProxyModel>

namespace tessor::server {

// The rows of tState as this server wrote them, in the order they were added.
// Only the server writes tState, so the grids read this copy instead of
// re-querying the table after every message.
struct StateRow {
    int id = 0;
    QString ip;
    QString user;
    int port = 0;
    QDateTime inTime;
    QString operateName;
    QString accountName;
};

}  // namespace tessor::server

Q_DECLARE_TYPEINFO(tessor::server::StateRow, Q_RELOCATABLE_TYPE);

namespace tessor::server {

class StateModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Ip, User, Port, InTime, OperateName, AccountName, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    const QList<StateRow>& rows() const { return rows_; }
    const StateRow* row(int r) const { return r >= 0 && r < rows_.size() ? &rows_[r] : nullptr; }
    // The first row of a connection, as the server finds a sender's row.
    int findPeer(const QString& ip, int port) const;
    int findId(int id) const;

    void reset(const QList<StateRow>& rows);
    void append(const StateRow& row);
    void update(int r, const StateRow& row);
    void remove(int r);

private:
    QList<StateRow> rows_;
};

// The account-usage view: the clients that have opened an account book.
class UsageModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit UsageModel(QObject* parent = nullptr);
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
};

}  // namespace tessor::server
