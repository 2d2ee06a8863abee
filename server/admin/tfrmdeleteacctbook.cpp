/*
 * Deletes the account book chosen in an AccountBookPanel once the user confirms, since a deleted
 * book cannot be recovered. Failures from AccountBooks::remove are shown, and the dialog stays
 * open for another deletion.
 */
#include "server/admin/tfrmdeleteacctbook.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "server/admin/accountbookpanel.h"
#include "server/admin/accountbooks.h"
#include "widgets/waitcursor.h"
#include "server/session/tdmserver.h"
#include "widgets/msgbox.h"

namespace tessor::server {

TfrmDeleteAcctBook::TfrmDeleteAcctBook(TdmServer& dm, QWidget* parent) : TfrmServerBase(parent), dm_(dm) {
    setWindowTitle(QStringLiteral("删除帐套"));
    resize(560, 300);
    panel = new AccountBookPanel(dm);
    btDelete = new QPushButton(QStringLiteral("删除帐套"));
    btExit = new QPushButton(QStringLiteral("退　出"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btDelete);
    buttons->addWidget(btExit);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel, 1);
    layout->addLayout(buttons);
    connect(btDelete, &QPushButton::clicked, this, &TfrmDeleteAcctBook::deleteCurrent);
    connect(btExit, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmDeleteAcctBook::deleteCurrent() {
    const int id = panel->currentId();
    // An id of 0 gives nothing to delete, and no question is asked.
    if (id == 0) return;
    if (!msg::warningOkCancel(this, QStringLiteral("删除后将无法恢复，您确定要删除当前帐套吗？"))) return;
    try {
        // The busy cursor covers only the removal, not the confirmation asked just before.
        ui::WaitCursor wait;
        AccountBooks(dm_).remove(id);
    } catch (const DbError& e) {
        // The message names the failure first, then the database's message on a new line.
        msg::error(this, QStringLiteral("删除帐套失败！\r\n") + e.message());
    }
}

}  // namespace tessor::server
