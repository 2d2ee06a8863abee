#pragma once

#include <QAbstractTableModel>
#include <QWidget>

class QLineEdit;
class QTableView;

namespace tessor::server {

class TdmServer;

// The account-book names of the data module's list, kept current as it is re-read.
class AccountListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit AccountListModel(TdmServer& dm, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    TdmServer& dm_;
};

// The grid of account books with the chosen one's details beside it, read-only, as
// the delete, import and backup dialogs show them.
class AccountBookPanel : public QWidget {
    Q_OBJECT
public:
    explicit AccountBookPanel(TdmServer& dm, QWidget* parent = nullptr);

    int currentRow() const;   // -1 when there is none
    int currentId() const;    // aId, 0 when there is none
    QVariant value(const QString& column) const;  // of the current row
    bool select(const QString& name);

    QTableView* grid;
    QLineEdit *edId, *edName, *edCompany, *edDatabase, *edPath, *edDate, *edUser;

Q_SIGNALS:
    void currentChanged();

private:
    void showRow(int row);

    TdmServer& dm_;
    AccountListModel* model_;
};

}  // namespace tessor::server
