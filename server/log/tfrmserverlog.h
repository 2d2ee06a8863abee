#pragma once

#include <QAbstractTableModel>

#include "database/proccall.h"
#include "server/admin/tfrmserverbase.h"

class QDateEdit;
class QLabel;
class QPushButton;
class QTableView;

namespace tessor::server {

class TdmServer;

// The rows of tLog for one day, newest first.
class LogModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { InTime, OutTime, AccountName, OperateName, User, Ip, Port, ColumnCount };
    using QAbstractTableModel::QAbstractTableModel;

    void reset(const ResultTable& rows);
    const ResultTable& rows() const { return rows_; }
    static QString field(int column);  // the tLog column shown in `column`
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    QString text(int row, int column) const;

private:
    ResultTable rows_;
};

// "登录日志": who used which account book from which machine on a chosen day.
class TfrmServerLog : public TfrmServerBase {
    Q_OBJECT
public:
    explicit TfrmServerLog(TdmServer& dm, QWidget* parent = nullptr);

    LogModel* model() const { return model_; }
    bool isQueryOpen() const { return open_; }

    QDateEdit* edDate;
    QPushButton *btQuery, *btPrint, *btExit;
    QLabel* lbResult;
    QTableView* grid;

public Q_SLOTS:
    void query();
    void print();

private:
    TdmServer& dm_;
    LogModel* model_;
    bool open_ = false;
};

}  // namespace tessor::server
