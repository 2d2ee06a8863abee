#pragma once

#include <QList>

#include "client/shell/tfrmbase.h"
#include "dataset/recordset.h"
#include "protocol/messages.h"

class QCheckBox;
class QPushButton;

namespace tessor::ui {
class DataGrid;
}

namespace tessor::client {

// "引入数据": an administrator copies master data from another account book into the
// open one before it is put into effect. The client login reaches no other database:
// Tessorsrv copies, after checking that this account session is an administrator's of
// the open book and that nobody else works in it.
class TfrmImportAccountData : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmImportAccountData(QWidget* owner);

    data::RecordSet QAccount;  // the other account books
    ui::DataGrid* grid;
    // one per protocol::ImportKind, in its order
    QList<QCheckBox*> boxes;
    QPushButton* btnImport;  // "开始引入[&I]"
    QPushButton* btnExit;    // "退出[&E]"

    QCheckBox* box(protocol::ImportKind kind) const { return boxes.at(kind); }
    // The steps of 开始引入; true when the data were copied.
    bool importData();

private:
    // A box clicked: what it needs is checked with it, what needs it is unchecked with it.
    void follow(protocol::ImportKind kind);
    // Sends the request and waits for the server's answer; empty when none came.
    QString askServer(const QString& request);
};

}  // namespace tessor::client
