/*
 * A table model over tSystemManager: load() reads every administrator with six rights flags, shown
 * as code and name text plus one check box per right. Changes go through a Browse/Insert/Edit
 * state: append() or edit() opens one row, setData() and flags() allow changes only on that row,
 * and post() writes it back with an insert or update while cancel() undoes it. remove() deletes a
 * row from the database and from the model, and only while browsing.
 */
#include "server/admin/adminmodel.h"

#include "database/connection.h"

namespace tessor::server {

AdminModel::AdminModel(Connection& connection, QObject* parent) : QAbstractTableModel(parent), c_(connection) {}

void AdminModel::load() {
    QSqlQuery q = c_.exec(QStringLiteral(
        "select sID, sCode, sName, sOpeA, sOpeB, sOpeC, sOpeD, sOpeE, sOpeF from tSystemManager order by sID"));
    // All rows are read into a local list, so the model is reset only once the query has been
    // walked to its end.
    QList<Row> rows;
    while (q.next()) {
        Row r{q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(), {}};
        // Query columns 3 to 8 are sOpeA to sOpeF, and any nonzero value counts as granted.
        for (int i = 0; i < 6; ++i) r.rights[size_t(i)] = q.value(3 + i).toInt() != 0;
        rows.append(r);
    }
    beginResetModel();
    rows_ = rows;
    endResetModel();
    // Any edit in progress ends here, because the old editing row index may no longer match the
    // reloaded rows.
    setState(Browse, -1);
}

int AdminModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }
int AdminModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant AdminModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    const Row& r = rows_[index.row()];
    const int c = index.column();
    // Columns from OpeA on are the six rights and answer only CheckStateRole; for example, column
    // OpeA + 2 reads rights[2].
    if (c >= OpeA) {
        if (role == Qt::CheckStateRole) return r.rights[size_t(c - OpeA)] ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    return c == Code ? r.code : r.name;
}

bool AdminModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Only the row opened by append() or edit() accepts changes; while browsing, editing_ is -1,
    // so every call returns false.
    if (!index.isValid() || index.row() != editing_) return false;
    Row& r = rows_[index.row()];
    const int c = index.column();
    if (c >= OpeA && role == Qt::CheckStateRole) {
        r.rights[size_t(c - OpeA)] = Qt::CheckState(value.toInt()) == Qt::Checked;
    } else if (c < OpeA && role == Qt::EditRole) {
        (c == Code ? r.code : r.name) = value.toString();
    } else {
        return false;
    }
    Q_EMIT dataChanged(index, index);
    return true;
}

Qt::ItemFlags AdminModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.isValid() && index.row() == editing_)
        f |= index.column() >= OpeA ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    return f;
}

QVariant AdminModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const char* const heads[] = {"操作员编号", "姓名", "新增帐套", "删除帐套", "导入帐套",
                                        "管理操作员", "查看日志", "控制客户端"};
    return section >= 0 && section < ColumnCount ? QString::fromUtf8(heads[section]) : QVariant();
}

void AdminModel::setState(State s, int row) {
    state_ = s;
    editing_ = row;
    // flags() depends on editing_, so every cell is reported changed and views pick up the new
    // editability.
    if (!rows_.isEmpty()) Q_EMIT dataChanged(index(0, 0), index(int(rows_.size()) - 1, ColumnCount - 1));
    Q_EMIT stateChanged();
}

int AdminModel::append() {
    if (state_ != Browse) return -1;
    const int n = int(rows_.size());
    beginInsertRows({}, n, n);
    rows_.append(Row{});
    endInsertRows();
    setState(Insert, n);
    return n;
}

bool AdminModel::edit(int row) {
    if (state_ != Browse || row < 0 || row >= rows_.size()) return false;
    // saved_ keeps the row as it was, so cancel() can put it back.
    saved_ = rows_[row];
    setState(Edit, row);
    return true;
}

void AdminModel::post() {
    if (state_ == Browse) return;
    // Code and name are trimmed in place before the checks, so a thrown error leaves the row open
    // with its trimmed text.
    Row& r = rows_[editing_];
    r.code = r.code.trimmed();
    r.name = r.name.trimmed();
    if (r.code.isEmpty()) throw DbError(QStringLiteral("操作员编号不能为空！"));
    if (r.code.size() > 50) throw DbError(QStringLiteral("操作员编号不能超过50个字符！"));
    if (r.name.size() > 50) throw DbError(QStringLiteral("姓名不能超过50个字符！"));
    QVariantMap p{{QStringLiteral("code"), r.code}, {QStringLiteral("name"), r.name}};
    // The rights are bound as o0 to o5, in the order of sOpeA to sOpeF.
    for (int i = 0; i < 6; ++i) p.insert(QStringLiteral("o%1").arg(i), r.rights[size_t(i)] ? 1 : 0);
    if (state_ == Insert) {
        // a new administrator has the empty password until it changes it
        r.id = c_.scalar(QStringLiteral("insert into tSystemManager(sCode, sName, sPassword, sOpeA, sOpeB, sOpeC, sOpeD, "
                                        "sOpeE, sOpeF) values (:code, :name, '', :o0, :o1, :o2, :o3, :o4, :o5) "
                                        "returning sID"),
                         p)
                   .toInt();
    } else {
        p.insert(QStringLiteral("id"), r.id);
        c_.exec(QStringLiteral("update tSystemManager set sCode = :code, sName = :name, sOpeA = :o0, sOpeB = :o1, "
                               "sOpeC = :o2, sOpeD = :o3, sOpeE = :o4, sOpeF = :o5 where sID = :id"),
                p);
    }
    setState(Browse, -1);
}

void AdminModel::cancel() {
    if (state_ == Insert) {
        const int r = editing_;
        // The state is reset before the row is removed, so editing_ never points at a removed row
        // when views refresh.
        setState(Browse, -1);
        beginRemoveRows({}, r, r);
        rows_.removeAt(r);
        endRemoveRows();
    } else if (state_ == Edit) {
        rows_[editing_] = saved_;
        setState(Browse, -1);
    }
}

void AdminModel::remove(int row) {
    if (state_ != Browse || row < 0 || row >= rows_.size()) return;
    // The row leaves the model only after the delete statement has run.
    c_.exec(QStringLiteral("delete from tSystemManager where sID = :id"), {{QStringLiteral("id"), rows_[row].id}});
    beginRemoveRows({}, row, row);
    rows_.removeAt(row);
    endRemoveRows();
}

}  // namespace tessor::server
