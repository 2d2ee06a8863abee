#pragma once

#include "client/frameworks/tfrminfobase.h"

class QLineEdit;
class QPushButton;

namespace tessor::ui {
class DataGrid;
}

namespace tessor::client {

// Makes what is typed into `edit` upper case (codes of users and groups).
void upperCaseInput(QLineEdit* edit);

// Users of the account book ("用户管理"): code, name, notes, enabled, administrator,
// password, and the groups the user belongs to. The password edit never shows a
// password: it is empty, and what is typed into it becomes the new password, stored as
// a salted hash. The user ADMIN can be neither edited nor deleted here. Membership
// changes are held back and saved with the user, in the same transaction.
class TfrmBaseUser : public TfrmBaseInfoBase {
    Q_OBJECT
public:
    TfrmBaseUser(QWidget* owner, const QString& actionName = {}, int moduleId = 0);

    data::RecordSet QGroup;      // all groups
    data::RecordSet QUserGroup;  // the shown user's memberships
    ui::DataGrid* grid;
    ui::DataGrid* groupGrid;
    QLineEdit* edCode;
    QLineEdit* edPassword;
    QPushButton* btnAddGroup;  // "增加"
    QPushButton* btnDelGroup;  // "删除"

    // "增加": the find dialog over the groups; the chosen one is added unless listed.
    void addGroup();
    // Adds the group with this fID as "增加" would after the dialog.
    bool addGroupById(int groupId);
    // "删除": the question, then the membership goes.
    void deleteGroup();

protected:
    void QBaseInfoBeforePost() override;
    void QBaseInfoAfterInsert() override;
    void dsBaseInfoStateChange() override;
    void writeDetails() override;
    void detailsSaved() override;
    void cancelDetails() override;
    void saveFailed() override;

private:
    QString pendingPassword_;  // what was typed, from the checks until the save ends
    bool isAdminRecord() const;
};

// User groups ("用户组管理").
class TfrmBaseGroup : public TfrmBaseInfoBase {
    Q_OBJECT
public:
    TfrmBaseGroup(QWidget* owner, const QString& actionName = {}, int moduleId = 0);

    ui::DataGrid* grid;
    QLineEdit* edCode;

protected:
    void QBaseInfoBeforePost() override;
    void QBaseInfoAfterInsert() override;
};

}  // namespace tessor::client
