/*
 * Lets an administrator log in. The constructor fills the list from tSystemManager. ok() then has
 * the database check the typed password against the stored hash, records the administrator's id,
 * copies its six rights into the server window and closes the dialog. A failed check leaves the
 * dialog open with the password still typed.
 */
#include "server/admin/tfrmadminlogin.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "server/session/tdmserver.h"
#include "server/session/tfrmservermain.h"
#include "widgets/enterfocus.h"
#include "widgets/msgbox.h"

namespace tessor::server {

TfrmAdminLogin::TfrmAdminLogin(TdmServer& dm, TfrmServerMain& main, QWidget* parent)
    : TfrmServerBase(parent), dm_(dm), main_(main) {
    setWindowTitle(QStringLiteral("系统管理员登录"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    cbAdmin = new QComboBox;
    cbAdmin->setMinimumWidth(200);
    edPassword = new QLineEdit;
    edPassword->setEchoMode(QLineEdit::Password);
    edPassword->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("管理员："), cbAdmin);
    form->addRow(QStringLiteral("密码："), edPassword);

    btHelp = new QPushButton(QStringLiteral("帮助"));
    btOk = new QPushButton(QStringLiteral("确定"));
    btCancel = new QPushButton(QStringLiteral("放弃"));
    // Enter in the password logs in; "帮助" does nothing, so it never takes Enter
    setEnterButton(btOk);
    btHelp->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btHelp);
    buttons->addStretch();
    buttons->addWidget(btOk);
    buttons->addWidget(btCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    // Tab goes from the list to the password, then 确定 and 放弃, leaving 帮助 last.
    setTabOrder(cbAdmin, edPassword);
    setTabOrder(edPassword, btOk);
    setTabOrder(btOk, btCancel);
    setTabOrder(btCancel, btHelp);

    connect(btOk, &QPushButton::clicked, this, &TfrmAdminLogin::ok);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);

    // With no open database the list stays empty, and ok() then returns at once without a message.
    if (dm_.isOpen()) {
        try {
            QSqlQuery q = dm_.sys().exec(QStringLiteral("select sID, sCode, sName from tSystemManager order by sID"));
            // Each item shows "[code]name" and carries sID as its data, which ok() reads back as
            // the administrator's id.
            while (q.next())
                cbAdmin->addItem(u'[' + q.value(1).toString() + u']' + q.value(2).toString(), q.value(0).toInt());
        } catch (const DbError& e) {
            msg::error(this, e.message());
        }
    }
}

void TfrmAdminLogin::ok() {
    if (cbAdmin->currentIndex() < 0) return;
    const int id = cbAdmin->currentData().toInt();
    try {
        QSqlQuery q = dm_.sys().exec(
            QStringLiteral("select fn_pwcheck(:typed, sPassword), sOpeA, sOpeB, sOpeC, sOpeD, sOpeE, sOpeF "
                           "from tSystemManager where sID = :id"),
            {{QStringLiteral("typed"), edPassword->text()}, {QStringLiteral("id"), id}});
        // an administrator deleted meanwhile has no password that could match
        if (!q.next() || !q.value(0).toBool()) {
            msg::plain(this, QStringLiteral("密码错误，请重新输入！"));
            return;
        }
        // dm_ now remembers who is logged in; TfrmChangePwd reads this id back through adminId().
        dm_.setAdminId(id);
        std::array<bool, 6> rights{};
        // Column i+1 becomes right i, so sOpeA goes to rights[0] and sOpeF to rights[5]; any
        // nonzero value counts as granted.
        for (int i = 0; i < 6; ++i) rights[size_t(i)] = q.value(i + 1).toInt() != 0;
        // a hash of the earlier kind read only 72 bytes of the password: made again in full
        dm_.sys().exec(QStringLiteral("update tSystemManager set sPassword = fn_pwhash(:typed) "
                                      "where sID = :id and not fn_pwcurrent(sPassword) "
                                      "and fn_pwcheck(:typed, sPassword)"),
                       {{QStringLiteral("typed"), edPassword->text()}, {QStringLiteral("id"), id}});
        // Rights reach the window only after both statements succeed; a DbError from either leaves
        // the dialog open and the window's rights unchanged.
        main_.setRights(rights);
    } catch (const DbError& e) {
        msg::error(this, e.message());
        return;
    }
    // Cleared before accept() so the typed password does not stay in the widget after the dialog
    // closes.
    edPassword->clear();
    accept();
}

}  // namespace tessor::server
