/*
 * Changes the logged-in administrator's password. ok() asks the database whether the old password
 * matches the hash stored for dm_.adminId(), checks the new password against its confirmation,
 * then stores fn_pwhash of the new text. After success the dialog stays open with all three fields
 * cleared.
 */
#include "server/admin/tfrmchangepwd.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

#include "server/session/tdmserver.h"
#include "widgets/enterfocus.h"
#include "widgets/msgbox.h"

namespace tessor::server {

namespace {

// Passwords compare with ASCII letters upper-cased, as the stored hashes do.
QString asciiUpper(QString s) {
    // Only 'a' to 'z' move, down by 32 to 'A' to 'Z'; "é" and CJK characters are left as they are.
    for (QChar& c : s)
        if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - 32);
    return s;
}

// A field that hides what is typed, used for all three passwords.
QLineEdit* masked() {
    auto* e = new QLineEdit;
    e->setEchoMode(QLineEdit::Password);
    e->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    return e;
}

}  // namespace

TfrmChangePwd::TfrmChangePwd(TdmServer& dm, QWidget* parent) : TfrmServerBase(parent), dm_(dm) {
    setWindowTitle(QStringLiteral("修改密码"));
    edOld = masked();
    edNew = masked();
    edConfirm = masked();
    btOk = new QPushButton(QStringLiteral("确定"));
    btExit = new QPushButton(QStringLiteral("退出"));
    setEnterButton(btOk);
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("旧密码："), edOld);
    form->addRow(QStringLiteral("新密码："), edNew);
    form->addRow(QStringLiteral("验证新密码："), edConfirm);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btOk);
    buttons->addWidget(btExit);
    form->addRow(buttons);
    connect(btOk, &QPushButton::clicked, this, &TfrmChangePwd::ok);
    connect(btExit, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmChangePwd::ok() {
    try {
        const QVariant matches = dm_.sys().scalar(
            QStringLiteral("select fn_pwcheck(:old, sPassword) from tSystemManager where sID = :id"),
            {{QStringLiteral("old"), edOld->text()}, {QStringLiteral("id"), dm_.adminId()}});
        // A null result means no row has that id, so nothing is changed and no message is shown.
        if (matches.isNull()) return;  // the administrator is gone
        if (!matches.toBool()) {
            msg::error(this, QStringLiteral("旧密码不对！"));
            return;
        }
        // The confirmation compares upper-cased copies, so "abc" and "ABC" agree, yet the update
        // below stores the new text as typed.
        if (asciiUpper(edNew->text()) != asciiUpper(edConfirm->text())) {
            msg::error(this, QStringLiteral("验证错误！"));
            return;
        }
        dm_.sys().exec(QStringLiteral("update tSystemManager set sPassword = fn_pwhash(:pw) where sID = :id"),
                       {{QStringLiteral("pw"), edNew->text()}, {QStringLiteral("id"), dm_.adminId()}});
    } catch (const DbError& e) {
        msg::error(this, e.message());
        return;
    }
    edOld->clear();
    edNew->clear();
    edConfirm->clear();
    msg::information(this, QStringLiteral("密码修改成功！"));
}

}  // namespace tessor::server
