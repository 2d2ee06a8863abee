/*
 * A modal dialog with three masked fields in which the logged-in user changes their own password.
 * The OK button runs changePassword. It asks the database to check the old password, compares the
 * new and confirmation fields ignoring letter case, then stores the confirmation text. Each
 * failure shows a box and leaves the dialog open.
 */
#include "client/session/tfrmchangepwd.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "client/session/session.h"
#include "database/connection.h"
#include "widgets/dataguard.h"
#include "widgets/msgbox.h"

namespace tessor::client {

TfrmChangePWD::TfrmChangePWD(QWidget* owner) : TfrmBase(owner) {
    setWindowTitle(QStringLiteral("更改密码"));
    setModal(true);
    auto* form = new QFormLayout;
    // Each pair gives the member pointer to fill and its label, so all three fields get the same
    // password echo.
    for (auto [edit, label] : {std::pair{&edOld, "原 密 码："}, {&edNew, "新 密 码："}, {&edConfirm, "验证密码："}}) {
        *edit = new QLineEdit(this);
        (*edit)->setEchoMode(QLineEdit::Password);
        form->addRow(QString::fromUtf8(label), *edit);
    }
    btnOk = new QPushButton(QStringLiteral("确定[&O]"), this);
    btnCancel = new QPushButton(QStringLiteral("取消[&C]"), this);
    btnOk->setDefault(true);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(btnOk, QDialogButtonBox::AcceptRole);
    buttons->addButton(btnCancel, QDialogButtonBox::RejectRole);
    // The result is discarded and the dialog is not accepted; only Cancel closes it.
    connect(btnOk, &QPushButton::clicked, this, [this] { changePassword(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* main = new QVBoxLayout(this);
    main->addLayout(form);
    main->addWidget(buttons);
    main->setSizeConstraint(QLayout::SetFixedSize);
}

bool TfrmChangePWD::changePassword() {
    bool changed = false;
    ui::guarded(this, [&] {
        if (!checkCurrentPassword(edOld->text())) {
            msg::error(this, QStringLiteral("原密码不正确！"));
            return;
        }
        // The comparison ignores letter case: for example, "abc" and "ABC" pass. The text actually
        // stored is the confirmation field exactly as typed.
        if (edNew->text().toUpper() != edConfirm->text().toUpper()) {
            msg::error(this, QStringLiteral("验证密码与新密码不同！"));
            return;
        }
        // Only the store's DbError is caught here, so its box carries the change-failed prefix. A
        // failure of the check is left to ui::guarded.
        try {
            setCurrentPassword(edConfirm->text());
        } catch (const DbError& e) {
            msg::error(this, QStringLiteral("修改密码失败！\r\n") + e.message());
            return;
        }
        changed = true;
        msg::information(this, QStringLiteral("密码修改成功！"));
    });
    return changed;
}

}  // namespace tessor::client
