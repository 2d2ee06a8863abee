#pragma once

#include <QList>
#include <QPair>

#include "client/frameworks/tfrminfobase.h"

class QComboBox;
class QLineEdit;
class QTabWidget;

namespace tessor::ui {
class DataGrid;
class LookupCombo;
}  // namespace tessor::ui

namespace tessor::client {

class TreeCombo;

// What tells the employee windows apart.
struct EmployeeKind {
    QString caption;
    int flag = 0;  // the built-in type shown and given to new employees; 0: every employee
    QString deptLabel = QStringLiteral("所属部门：");
    // The checks this kind words itself, (field, message), first and in this order; the
    // rest of tEmployee's rule follows with the table's messages.
    QList<QPair<QString, QString>> required;
};

// The employee windows over tEmployee: a list and two pages of edits.
class TfrmEmployeeBase : public TfrmBaseInfoBase {
    Q_OBJECT
public:
    data::RecordSet QDept;   // departments: fID, fParentID, fCode, fName (code_name), fDeptName
    data::RecordSet QEType;  // employee types

    ui::DataGrid* grid;
    QTabWidget* pages;
    QLineEdit* edCode;
    QLineEdit* edName;
    TreeCombo* cbDept;
    ui::LookupCombo* cbType;
    QComboBox* cbSex;

    int kindFlag() const { return kind_.flag; }
    // The type given to a new employee (null in the window of all employees).
    QVariant defaultType() const { return defaultType_; }

protected:
    TfrmEmployeeBase(QWidget* owner, const QString& actionName, int moduleId, const EmployeeKind& kind);

    void QBaseInfoAfterInsert() override;

private:
    EmployeeKind kind_;
    QVariant defaultType_;
};

// Sellers ("销售员基础资料"); the window of all employees derives from it.
class TfrmBasesell : public TfrmEmployeeBase {
    Q_OBJECT
public:
    TfrmBasesell(QWidget* owner, const QString& actionName = {}, int moduleId = 0);

protected:
    TfrmBasesell(QWidget* owner, const QString& actionName, int moduleId, const EmployeeKind& kind);
    static EmployeeKind sellerKind(const QString& caption, int flag);
};

class TfrmBaseEmployee : public TfrmBasesell {
    Q_OBJECT
public:
    TfrmBaseEmployee(QWidget* owner, const QString& actionName = {}, int moduleId = 0);
};

// Purchasers ("采购员基础资料"); storage keepers and cashiers derive from it.
class TfrmBasePurchaser : public TfrmEmployeeBase {
    Q_OBJECT
public:
    TfrmBasePurchaser(QWidget* owner, const QString& actionName = {}, int moduleId = 0);

protected:
    TfrmBasePurchaser(QWidget* owner, const QString& actionName, int moduleId, const EmployeeKind& kind);
    static EmployeeKind purchaserKind(const QString& caption, int flag);
};

class TfrmBaseStorageManager : public TfrmBasePurchaser {
    Q_OBJECT
public:
    TfrmBaseStorageManager(QWidget* owner, const QString& actionName = {}, int moduleId = 0);
};

class TfrmBaseCashier : public TfrmBasePurchaser {
    Q_OBJECT
public:
    TfrmBaseCashier(QWidget* owner, const QString& actionName = {}, int moduleId = 0);
};

}  // namespace tessor::client
