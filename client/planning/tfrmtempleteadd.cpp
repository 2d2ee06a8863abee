/*
 * A modal dialog that lists the rows of tDefMPS and lets the clerk give a name and description to
 * the template that carries the same ID as the plan passed in. The constructor opens that list
 * and, when a template with the plan's ID is already there, fills the two edits with its texts.
 * save() counts the matching row and asks before overwriting it. It then writes the row and runs
 * pTempleteSave for the plan inside one transaction, committing only when both succeed. A true
 * result closes the dialog with accept.
 */
#include "client/planning/tfrmtempleteadd.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "client/session/tdmclient.h"
#include "database/proccall.h"
#include "widgets/datagrid.h"
#include "widgets/dataguard.h"
#include "widgets/msgbox.h"

namespace tessor::client {

namespace {
// Every statement in this file goes through the session's account connection, the same one the
// transaction in save() is opened on.
Connection& account() { return TdmClient::instance()->account(); }
}  // namespace

TfrmTempleteAdd::TfrmTempleteAdd(int mpsId, QWidget* owner) : TfrmBase(owner), mpsId_(mpsId) {
    setWindowTitle(QStringLiteral("导出模板"));
    setModal(true);
    templates_.setConnection(&account());
    templates_.setSql(QStringLiteral("select fID, fName, fNotes from tDefMPS order by fID"));
    grid_ = new ui::DataGrid(&templates_, this);
    grid_->setColumns({{QStringLiteral("fID"), QStringLiteral("ID"), 50},
                       {QStringLiteral("fName"), QStringLiteral("模板名称"), 150},
                       {QStringLiteral("fNotes"), QStringLiteral("模板描述"), 220}});
    grid_->setReadOnly(true);
    grid_->setRowSelect(true);
    name_ = new QLineEdit(this);
    name_->setMaxLength(50);
    notes_ = new QLineEdit(this);
    notes_->setMaxLength(200);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("模板名称："), name_);
    form->addRow(QStringLiteral("模板描述："), notes_);
    auto* ok = new QPushButton(QStringLiteral("保存(&S)"), this);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    connect(ok, &QPushButton::clicked, this, [this] {
        // save() shows its own messages, so on false the dialog stays open and the clerk can
        // change the texts or cancel.
        if (save()) accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid_, 1);
    layout->addLayout(form);
    layout->addLayout(buttons);
    resize(480, 360);

    ui::guarded(this, [this] {
        templates_.open();
        // a plan exported before: its template's texts
        if (templates_.locate(QStringLiteral("fID"), {mpsId_})) {
            name_->setText(templates_.text(QStringLiteral("fName")));
            notes_->setText(templates_.text(QStringLiteral("fNotes")));
        }
    });
}

bool TfrmTempleteAdd::save() {
    bool exists = false;
    // A failed count query makes save return false before anything is asked or written.
    if (!ui::guarded(this, [this, &exists] {
            exists = account().scalar(QStringLiteral("select count(*) from tDefMPS where fID=:id"),
                                      {{QStringLiteral("id"), mpsId_}}).toInt() > 0;
        }))
        return false;
    // asked before the transaction: nothing waits for the clerk inside it
    if (exists && !msg::warningOkCancel(this, QStringLiteral("该MPS已经导出，是否重新覆盖？"))) return false;
    try {
        Transaction t(account());
        // One map feeds both statements, since the update and the insert bind the same three
        // names.
        const QVariantMap values{{QStringLiteral("id"), mpsId_},
                                 {QStringLiteral("name"), name_->text()},
                                 {QStringLiteral("notes"), notes_->text()}};
        if (exists)
            account().exec(QStringLiteral("update tDefMPS set fName=:name, fNotes=:notes where fID=:id"), values);
        else
            account().exec(QStringLiteral("insert into tDefMPS (fID, fName, fNotes) values (:id, :name, :notes)"), values);
        // The procedure runs after the tDefMPS row is written and under the same transaction, so
        // commit is reached only when both calls have run without a DbError.
        ProcCall sp(account(), QStringLiteral("pTempleteSave"));
        sp.param(QStringLiteral("@RETURN_VALUE"), QMetaType::Int, ProcCall::ReturnValue);
        sp.param(QStringLiteral("@intMPSID"), QMetaType::Int, ProcCall::In, mpsId_);
        sp.exec();
        t.commit();
    } catch (const DbError& e) {
        // The database's own text follows the fixed message, and false keeps the dialog open.
        msg::error(this, QStringLiteral("存盘失败！") + e.text());
        return false;
    }
    return true;
}

}  // namespace tessor::client
