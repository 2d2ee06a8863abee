#pragma once

#include "client/shell/tfrmbase.h"
#include "dataset/recordset.h"

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tessor::ui {
class DataGrid;
}

namespace tessor::client {

// "紧急窗口": a server administrator takes an account book off the list, or deletes it,
// from a client. The system database checks the administrator's code and password and
// the right to delete books, and issues a one-time ticket for the chosen book; the
// client hands the ticket to Tessorsrv, which alone drops databases, and waits for its
// answer. No password leaves the database connection.
class TfrmBaseEmergy : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmBaseEmergy(QWidget* owner);

    data::RecordSet QAccount;  // the account books
    ui::DataGrid* grid;
    QLineEdit* edUser;        // "用户名："
    QLineEdit* edPassword;    // "密码：", masked
    QRadioButton* rbDetach;   // "隐藏选中的帐套"
    QRadioButton* rbDelete;   // "删除选中的帐套(不可恢复)！！"
    QPushButton* btnOk;       // "确定"
    QPushButton* btnCancel;   // "取消"

    // The steps of 确定; true when the book was handled (the window then closes).
    bool dropSelected();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Sends the ticket and waits for the server's answer; empty when none came.
    QString askServer(const QString& ticket);
};

}  // namespace tessor::client
