/*
 * Shows the account books of the data module's list in a one-column, read-only grid, with the
 * current book's fields in read-only line edits beside it. AccountListModel keeps no rows of its
 * own: it reads dm_.accounts() on every call and resets when TdmServer emits accountsChanged. The
 * panel answers each reset, and its own construction, by making row 0 current. Through
 * currentRowChanged that makes showRow fill the edits and emit currentChanged. currentRow,
 * currentId and value read the same table at the grid's current row.
 */
#include "server/admin/accountbookpanel.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>

#include "server/session/tdmserver.h"

namespace tessor::server {

// An empty begin/end reset is enough here: views drop what they know and ask rowCount and data
// again, which read the reloaded table.
AccountListModel::AccountListModel(TdmServer& dm, QObject* parent) : QAbstractTableModel(parent), dm_(dm) {
    connect(&dm_, &TdmServer::accountsChanged, this, [this] {
        beginResetModel();
        endResetModel();
    });
}

int AccountListModel::rowCount(const QModelIndex& parent) const {
    // A flat table: a valid parent has no children, and there is one row per row of the accounts
    // table.
    return parent.isValid() ? 0 : dm_.accounts().rowCount();
}

int AccountListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 1; }

QVariant AccountListModel::data(const QModelIndex& index, int role) const {
    // Only the display and edit roles answer. The single column shows aName, whatever column the
    // index names.
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    return dm_.accounts().value(index.row(), QStringLiteral("aName"));
}

QVariant AccountListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section == 0) return QStringLiteral("帐套名");
    return {};
}

AccountBookPanel::AccountBookPanel(TdmServer& dm, QWidget* parent) : QWidget(parent), dm_(dm) {
    model_ = new AccountListModel(dm, this);
    grid = new QTableView;
    grid->setModel(model_);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->setDefaultSectionSize(22);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setMinimumWidth(160);

    // Every detail field gets the same read-only edit. The form row it is added to gives it its
    // parent.
    auto edit = [] {
        auto* e = new QLineEdit;
        e->setReadOnly(true);
        return e;
    };
    edId = edit();
    edName = edit();
    edCompany = edit();
    edDatabase = edit();
    edPath = edit();
    edDate = edit();
    edUser = edit();
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("ID："), edId);
    form->addRow(QStringLiteral("帐 套 名："), edName);
    form->addRow(QStringLiteral("企 业 名："), edCompany);
    form->addRow(QStringLiteral("数据库名："), edDatabase);
    form->addRow(QStringLiteral("存放路径："), edPath);
    form->addRow(QStringLiteral("创建日期："), edDate);
    form->addRow(QStringLiteral("创 建 人："), edUser);
    // The stretch factors 1 and 2 give the grid one third of the width and the form two thirds.
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(grid, 1);
    layout->addLayout(form, 2);

    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& now) { showRow(now.row()); });
    // after the list is re-read the first row is the current one
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        // A reset leaves no current index. Setting row 0 again refills the edits. With no rows
        // nothing would emit currentRowChanged, so the edits are blanked directly.
        if (model_->rowCount() > 0)
            grid->setCurrentIndex(model_->index(0, 0));
        else
            showRow(-1);
    });
    if (model_->rowCount() > 0)
        grid->setCurrentIndex(model_->index(0, 0));
    else
        showRow(-1);
}

int AccountBookPanel::currentRow() const {
    const QModelIndex i = grid->currentIndex();
    // The bound check covers a current index that outlived a shrunken table; such an index counts
    // as no row.
    return i.isValid() && i.row() < dm_.accounts().rowCount() ? i.row() : -1;
}

int AccountBookPanel::currentId() const {
    const int r = currentRow();
    return r < 0 ? 0 : dm_.accounts().value(r, QStringLiteral("aId")).toInt();
}

QVariant AccountBookPanel::value(const QString& column) const {
    const int r = currentRow();
    return r < 0 ? QVariant() : dm_.accounts().value(r, column);
}

// Searches for an exact, untrimmed match on aName and makes the first match current. On false the
// current row is left as it was.
bool AccountBookPanel::select(const QString& name) {
    for (int r = 0; r < dm_.accounts().rowCount(); ++r) {
        if (dm_.accounts().value(r, QStringLiteral("aName")).toString() == name) {
            grid->setCurrentIndex(model_->index(r, 0));
            return true;
        }
    }
    return false;
}

void AccountBookPanel::showRow(int row) {
    const ResultTable& t = dm_.accounts();
    auto text = [&](const char* column) {
        // Row -1 gives an empty string for every field.
        return row < 0 ? QString() : t.value(row, QString::fromLatin1(column)).toString();
    };
    edId->setText(text("aId"));
    edName->setText(text("aName"));
    edCompany->setText(text("aCompanyName"));
    edDatabase->setText(text("aDataBaseName"));
    edPath->setText(text("aFilePath"));
    // Only the date part of aDate is shown, for example 2020-03-01.
    edDate->setText(row < 0 ? QString() : t.value(row, QStringLiteral("aDate")).toDate().toString(QStringLiteral("yyyy-MM-dd")));
    edUser->setText(text("aUser"));
    // This fires for every refill, including the blanking for row -1.
    Q_EMIT currentChanged();
}

}  // namespace tessor::server
