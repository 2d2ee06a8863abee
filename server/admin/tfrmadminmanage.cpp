/*
 * Edits the administrator list through an AdminModel shown in a grid. The buttons call the model's
 * append, edit, remove, post and cancel, and each stateChanged from the model re-runs
 * updateButtons, so the buttons follow whether the model is browsing or editing. Database errors
 * are shown in a message box and leave the dialog open.
 */
#include "server/admin/tfrmadminmanage.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "database/connection.h"
#include "server/admin/adminmodel.h"
#include "server/session/tdmserver.h"
#include "widgets/msgbox.h"

namespace tessor::server {

TfrmAdminManage::TfrmAdminManage(TdmServer& dm, QWidget* parent) : TfrmServerBase(parent) {
    setWindowTitle(QStringLiteral("操作员管理"));
    resize(680, 360);
    model_ = new AdminModel(dm.sys(), this);
    grid = new QTableView;
    grid->setModel(model_);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // typing alone never starts editing
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                          QAbstractItemView::EditKeyPressed);
    grid->verticalHeader()->setDefaultSectionSize(22);
    grid->horizontalHeader()->setStretchLastSection(true);

    btNew = new QPushButton(QStringLiteral("新增"));
    btDelete = new QPushButton(QStringLiteral("删除"));
    btEdit = new QPushButton(QStringLiteral("修改"));
    btSave = new QPushButton(QStringLiteral("保存"));
    btCancel = new QPushButton(QStringLiteral("取消"));
    btExit = new QPushButton(QStringLiteral("退出"));
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {btNew, btDelete, btEdit, btSave, btCancel}) buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(btExit);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid);
    layout->addLayout(buttons);

    connect(btNew, &QPushButton::clicked, this, &TfrmAdminManage::addNew);
    connect(btDelete, &QPushButton::clicked, this, &TfrmAdminManage::deleteCurrent);
    connect(btEdit, &QPushButton::clicked, this, &TfrmAdminManage::editCurrent);
    connect(btSave, &QPushButton::clicked, this, &TfrmAdminManage::save);
    connect(btCancel, &QPushButton::clicked, this, &TfrmAdminManage::cancelEdit);
    connect(btExit, &QPushButton::clicked, this, &QDialog::reject);
    connect(model_, &AdminModel::stateChanged, this, &TfrmAdminManage::updateButtons);

    try {
        // A failed load is reported, but the dialog still opens with whatever rows the model
        // holds.
        model_->load();
    } catch (const DbError& e) {
        msg::error(this, e.message());
    }
    // The first row is made current so that 删除 and 修改 have a row to act on without a click.
    if (model_->rowCount() > 0) grid->setCurrentIndex(model_->index(0, 0));
    // Sets the buttons for the state the model starts in; later changes arrive through
    // stateChanged.
    updateButtons();
}

// While a row is being added or edited, only 保存 and 取消 are enabled; in Browse, only 新增, 删除 and 修改
// are. The buttons therefore offer no new add, delete or edit until the current one is posted or
// cancelled.
void TfrmAdminManage::updateButtons() {
    const bool editing = model_->state() != AdminModel::Browse;
    btSave->setEnabled(editing);
    btCancel->setEnabled(editing);
    btNew->setEnabled(!editing);
    btDelete->setEnabled(!editing);
    btEdit->setEnabled(!editing);
}

void TfrmAdminManage::addNew() {
    const int r = model_->append();
    // A negative row means the model added nothing, so there is no cell to edit.
    if (r < 0) return;
    const QModelIndex code = model_->index(r, AdminModel::Code);
    grid->setCurrentIndex(code);
    grid->edit(code);
}

void TfrmAdminManage::deleteCurrent() {
    if (model_->rowCount() == 0) return;
    // With rows but no current index, row 0 is the one deleted.
    const int r = grid->currentIndex().isValid() ? grid->currentIndex().row() : 0;
    if (!msg::warningOkCancel(this, QStringLiteral("你确定要删除此操作员？"))) return;
    try {
        model_->remove(r);
    } catch (const DbError& e) {
        msg::error(this, QStringLiteral("删除失败!") + e.text());
    }
}

void TfrmAdminManage::editCurrent() {
    const QModelIndex i = grid->currentIndex();
    if (i.isValid()) model_->edit(i.row());
}

void TfrmAdminManage::save() {
    try {
        // Whether a failed post leaves the model in its edit state is up to AdminModel; here the
        // error is only reported.
        model_->post();
    } catch (const DbError& e) {
        msg::error(this, QStringLiteral("存盘失败!") + e.text());
    }
}

void TfrmAdminManage::cancelEdit() {
    // Declining the question keeps the unsaved changes and the edit state.
    if (!msg::warningOkCancel(this, QStringLiteral("你确定要取消修改吗？"))) return;
    model_->cancel();
}

}  // namespace tessor::server
