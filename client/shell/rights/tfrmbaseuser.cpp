/*
 * Builds the user and group maintenance windows on top of the shared base-info window. Each
 * constructor sets its record set's SQL, fields and code-uniqueness check, then adds the list and
 * edit controls before FormCreate. The user window also keeps every group in QGroup and the shown
 * user's memberships in QUserGroup, a cached-update record set tied to QBaseInfo as its master. A
 * typed password is captured into pendingPassword_ by QBaseInfoBeforePost and written by
 * writeDetails. It is then dropped by detailsSaved or cancelDetails, or put back into the edit by
 * saveFailed.
 */
#include "client/shell/rights/tfrmbaseuser.h"

#include <QAction>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "client/session/tdmclient.h"
#include "widgets/datagrid.h"
#include "widgets/dataguard.h"
#include "widgets/finddialog.h"
#include "widgets/msgbox.h"

namespace tessor::client {

using data::FieldType;
using data::RecordSet;

// The edit is upper-cased as the user types, and the caret stays where it was. textEdited is not
// emitted for setText, so the lambda does not trigger itself again. Text that is already upper
// case is returned early, so plain typing never goes through setText, which would clear the edit's
// undo history.
void upperCaseInput(QLineEdit* edit) {
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
        const QString upper = text.toUpper();
        if (upper == text) return;
        const int at = edit->cursorPosition();
        edit->setText(upper);
        edit->setCursorPosition(at);
    });
}

// ----------------------------------------------------------------------------------------

TfrmBaseUser::TfrmBaseUser(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmBaseInfoBase(owner, actionName, moduleId), QGroup(&TdmClient::instance()->account()),
      QUserGroup(&TdmClient::instance()->account()) {
    setWindowTitle(QStringLiteral("用户管理"));
    // the stored password (a hash) is never read into the window
    QBaseInfo.setSql(QStringLiteral("select fID, fCode, fName, fStatus, fNotes, fFlag from tUser order by fCode"));
    QBaseInfo.setUpdateTable(QStringLiteral("tUser"));
    QBaseInfo.field(QStringLiteral("fID")).dbMaintained().hidden();
    QBaseInfo.field(QStringLiteral("fCode")).label(QStringLiteral("代码")).size(50);
    QBaseInfo.field(QStringLiteral("fName")).label(QStringLiteral("名称")).size(50);
    QBaseInfo.field(QStringLiteral("fNotes")).label(QStringLiteral("备注")).size(200);
    QBaseInfo.field(QStringLiteral("fStatus")).type(FieldType::Boolean).label(QStringLiteral("是否启用"));
    QBaseInfo.field(QStringLiteral("fFlag")).type(FieldType::Boolean).label(QStringLiteral("超级用户"));
    // The query compares upper-cased codes on both sides, so a new code "ABC" also finds an
    // existing row stored as "abc".
    setUniqueSql(QStringLiteral("select fID from tUser where upper(fCode) = upper(:Code)"));
    validateUnique(QStringLiteral("fCode"), QStringLiteral("代码重复，请重新输入"));
    // memberships stay pending from the start of editing until the user is saved
    QBaseInfo.afterEdit = [this](RecordSet&) { QUserGroup.detach(); };
    QBaseInfo.afterInsert = [this](RecordSet&) { QUserGroup.detach(); };

    // The group list is opened once here. addGroup refreshes it with requery before each dialog,
    // so groups added since then can be chosen.
    ui::guarded(this, [this] {
        QGroup.setSql(QStringLiteral("select fID, fCode, fName from tGroup order by fCode"));
        QGroup.open();
    });
    // The :fID parameter is the key of the master record set (QBaseInfo, set below), so the
    // memberships shown follow the current user. Because updates are cached, appended or removed
    // rows wait for applyUpdates in writeDetails.
    QUserGroup.setSql(QStringLiteral("select * from tUserGroup where fUserID = :fID order by fID"));
    QUserGroup.setUpdateTable(QStringLiteral("tUserGroup"));
    QUserGroup.setCachedUpdates(true);
    QUserGroup.field(QStringLiteral("fID")).dbMaintained();
    // sGroupName is a lookup column: the row's fGroupId is matched against QGroup's fID and that
    // group's fName is shown. QGroup therefore has to be open for names to appear.
    QUserGroup.lookupField(QStringLiteral("sGroupName"), QStringLiteral("fGroupId"), &QGroup, QStringLiteral("fID"),
                           QStringLiteral("fName"))
        .label(QStringLiteral("组名"));
    QUserGroup.setMaster(&QBaseInfo);

    grid = addListGrid({{QStringLiteral("fCode"), QStringLiteral("代码"), 80},
                        {QStringLiteral("fName"), QStringLiteral("名称"), 120}});
    edCode = addLineEdit(QStringLiteral("代码："), QStringLiteral("fCode"));
    upperCaseInput(edCode);
    addLineEdit(QStringLiteral("名称："), QStringLiteral("fName"));
    addMemo(QStringLiteral("备注："), QStringLiteral("fNotes"));
    addCheck(QStringLiteral("状态："), QStringLiteral("是否启用"), QStringLiteral("fStatus"));
    addCheck(QStringLiteral("属性："), QStringLiteral("超级用户"), QStringLiteral("fFlag"));
    // The password edit is built by hand rather than with addLineEdit, so it has no field binding:
    // its text never goes to or comes from QBaseInfo and reaches the database only through
    // writeDetails.
    edPassword = new QLineEdit(editPanel());
    edPassword->setEchoMode(QLineEdit::Password);
    edPassword->setMaxLength(50);
    edPassword->setPlaceholderText(QStringLiteral("不修改请留空"));
    editForm()->addRow(QStringLiteral("密码："), edPassword);

    auto* groupLabel = new QLabel(QStringLiteral("用户隶属的权限组："), editPanel());
    // The membership grid is read-only. Memberships change only through the two buttons below it,
    // which dsBaseInfoStateChange enables.
    groupGrid = new ui::DataGrid(&QUserGroup, editPanel());
    groupGrid->setColumns({{QStringLiteral("sGroupName"), QStringLiteral("组名"), 160}});
    groupGrid->setReadOnly(true);
    groupGrid->setRowSelect(true);
    btnAddGroup = new QPushButton(QStringLiteral("增加"), editPanel());
    btnDelGroup = new QPushButton(QStringLiteral("删除"), editPanel());
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnAddGroup);
    buttons->addWidget(btnDelGroup);
    editLayout()->addWidget(groupLabel);
    editLayout()->addWidget(groupGrid, 1);
    editLayout()->addLayout(buttons);
    connect(btnAddGroup, &QPushButton::clicked, this, &TfrmBaseUser::addGroup);
    connect(btnDelGroup, &QPushButton::clicked, this, &TfrmBaseUser::deleteGroup);

    // the password edit holds only what is being typed for the record being edited
    auto clearPassword = [this] {
        edPassword->clear();
        edPassword->setReadOnly(!isEditing());
    };
    // Both signals are needed: a move to another user changes the current row without a state
    // change, and a post or cancel changes the state without a move. Either way, text typed for
    // one record cannot carry over to another.
    connect(&QBaseInfo, &RecordSet::stateChanged, this, clearPassword);
    connect(&QBaseInfo, &RecordSet::currentChanged, this, clearPassword);

    // the user working in this window keeps a way in
    addDeleteCheck([this] {
        if (QBaseInfo.value(QStringLiteral("fID")).toInt() == session().userId)
            throw data::DataError(QStringLiteral("不能删除当前登录的用户！"));
    });
    setFindColumns({{QStringLiteral("fCode"), QStringLiteral("代码"), 80},
                    {QStringLiteral("fName"), QStringLiteral("名称"), 150}});
    resize(680, 500);
    FormCreate();
    // The edit starts read-only and stays so until a state or row change runs clearPassword.
    edPassword->setReadOnly(true);
}

// The check needs an open set with a current row and a code equal to ADMIN after trimming and
// upper-casing, so " admin " counts as well.
bool TfrmBaseUser::isAdminRecord() const {
    return QBaseInfo.isActive() && QBaseInfo.currentIndex() >= 0 &&
           QBaseInfo.text(QStringLiteral("fCode")).trimmed().toUpper() == QLatin1String("ADMIN");
}

void TfrmBaseUser::dsBaseInfoStateChange() {
    // The base handler runs first so the disabling below overrides whatever it enabled.
    TfrmBaseInfoBase::dsBaseInfoStateChange();
    // the administrator's record is kept as it is
    const bool admin = QBaseInfo.state() != RecordSet::Insert && isAdminRecord();
    if (admin) {
        acModify->setEnabled(false);
        acDelete->setEnabled(false);
    }
    // The group buttons work only in Edit and not in Insert, because a record being inserted has
    // no database-maintained fID yet to put into fUserID.
    const bool editingExisting = QBaseInfo.state() == RecordSet::Edit;
    btnAddGroup->setEnabled(editingExisting);
    btnDelGroup->setEnabled(editingExisting);
}

void TfrmBaseUser::QBaseInfoBeforePost() {
    requireField(QStringLiteral("fCode"), QStringLiteral("代码不能为空，请重新输入！"));
    // The text is captured before the post because posting changes the state, and clearPassword
    // then empties the edit.
    pendingPassword_ = edPassword->text();
}

void TfrmBaseUser::QBaseInfoAfterInsert() {
    // A new user starts enabled and not a super user, with the caret in the code edit.
    QBaseInfo.setValue(QStringLiteral("fStatus"), 1);
    QBaseInfo.setValue(QStringLiteral("fFlag"), 0);
    edCode->setFocus();
}

void TfrmBaseUser::addGroup() {
    if (QBaseInfo.state() != RecordSet::Edit) return;
    ui::guarded(this, [this] { QGroup.requery(true); });
    ui::FindDialog dialog(&QGroup,
                          {{QStringLiteral("fCode"), QStringLiteral("代码"), 80},
                           {QStringLiteral("fName"), QStringLiteral("组名"), 150}},
                          this);
    // A cancelled dialog, or an accept over an empty group list, adds nothing. Otherwise the
    // dialog's choice is QGroup's current row.
    if (dialog.exec() != QDialog::Accepted || QGroup.currentIndex() < 0) return;
    addGroupById(QGroup.value(QStringLiteral("fID")).toInt());
}

// Returns false when not editing an existing user, for a non-positive id, or when the group is
// already listed. Example: for a user already in group 4, addGroupById(4) finds it with locate and
// adds no row. Otherwise it returns whether the guarded append and post succeeded, which lands
// only in the cache.
bool TfrmBaseUser::addGroupById(int groupId) {
    if (QBaseInfo.state() != RecordSet::Edit || groupId <= 0) return false;
    if (QUserGroup.locate(QStringLiteral("fGroupId"), {groupId})) return false;
    return ui::guarded(this, [&] {
        QUserGroup.append();
        QUserGroup.setValue(QStringLiteral("fUserID"), QBaseInfo.value(QStringLiteral("fID")));
        QUserGroup.setValue(QStringLiteral("fGroupId"), groupId);
        QUserGroup.post();
    });
}

void TfrmBaseUser::deleteGroup() {
    // Nothing happens on an empty membership list. Otherwise the removed row is QUserGroup's
    // current one, the row selected in groupGrid.
    if (QBaseInfo.state() != RecordSet::Edit || QUserGroup.isEmpty()) return;
    if (!msg::warningOkCancel(this, QStringLiteral("您确定要删除当前组吗?"))) return;
    ui::guarded(this, [this] { QUserGroup.remove(); });
}

// An empty pendingPassword_ leaves fPWD as it was, which is what the placeholder text promises.
// The hash is computed in the database by fn_pwhash from the bound plain text.
void TfrmBaseUser::writeDetails() {
    QUserGroup.applyUpdates();
    if (!pendingPassword_.isEmpty())
        QBaseInfo.connection()->exec(QStringLiteral("update tUser set fPWD = fn_pwhash(:pwd) where fID = :id"),
                                     {{QStringLiteral("pwd"), pendingPassword_},
                                      {QStringLiteral("id"), QBaseInfo.value(QStringLiteral("fID"))}});
}

void TfrmBaseUser::detailsSaved() {
    // The cache is committed only after the save, and attach rebinds the memberships to follow the
    // master again.
    QUserGroup.commitUpdates();
    QUserGroup.attach();
    pendingPassword_.clear();
    edPassword->clear();
}

void TfrmBaseUser::saveFailed() {
    // The typed text goes back into the edit so it need not be retyped. pendingPassword_ is
    // cleared because the next post captures it again.
    edPassword->setText(pendingPassword_);
    pendingPassword_.clear();
}

void TfrmBaseUser::cancelDetails() {
    // The cached membership changes are discarded and the link to the master is restored, as after
    // a save.
    QUserGroup.cancelUpdates();
    QUserGroup.attach();
    pendingPassword_.clear();
    edPassword->clear();
}

// ----------------------------------------------------------------------------------------

TfrmBaseGroup::TfrmBaseGroup(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmBaseInfoBase(owner, actionName, moduleId) {
    // The group window follows the same pattern as the user window, without memberships, a
    // password or extra checks.
    setWindowTitle(QStringLiteral("用户组管理"));
    QBaseInfo.setSql(QStringLiteral("select fID, fCode, fName, fNotes from tGroup order by fCode"));
    QBaseInfo.setUpdateTable(QStringLiteral("tGroup"));
    QBaseInfo.field(QStringLiteral("fID")).dbMaintained().hidden();
    QBaseInfo.field(QStringLiteral("fCode")).label(QStringLiteral("编号")).size(50);
    QBaseInfo.field(QStringLiteral("fName")).label(QStringLiteral("名称")).size(50);
    QBaseInfo.field(QStringLiteral("fNotes")).label(QStringLiteral("备注")).size(200);
    setUniqueSql(QStringLiteral("select fID from tGroup where upper(fCode) = upper(:Code)"));
    validateUnique(QStringLiteral("fCode"), QStringLiteral("编码重复，请重新输入"));
    grid = addListGrid({{QStringLiteral("fCode"), QStringLiteral("编号"), 80},
                        {QStringLiteral("fName"), QStringLiteral("名称"), 140}});
    edCode = addLineEdit(QStringLiteral("编号："), QStringLiteral("fCode"));
    upperCaseInput(edCode);
    addLineEdit(QStringLiteral("名称："), QStringLiteral("fName"));
    addMemo(QStringLiteral("备注："), QStringLiteral("fNotes"));
    setFindColumns({{QStringLiteral("fCode"), QStringLiteral("编号"), 80},
                    {QStringLiteral("fName"), QStringLiteral("名称"), 150}});
    FormCreate();
}

void TfrmBaseGroup::QBaseInfoBeforePost() {
    // The only check before posting is that fCode is not empty, which the uniqueness check alone
    // does not cover.
    requireField(QStringLiteral("fCode"), QStringLiteral("编号不能为空，请重新输入！"));
}

// A new group starts with the caret in the code edit.
void TfrmBaseGroup::QBaseInfoAfterInsert() { edCode->setFocus(); }

}  // namespace tessor::client
