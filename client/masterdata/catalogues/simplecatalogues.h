#pragma once

#include "client/frameworks/tfrminfobase.h"

class QLineEdit;

namespace tessor::ui {
class DataGrid;
}

namespace tessor::client {

// The small catalogues: a list on the left, the edits of the current row on the right.

class TfrmBaseUnits : public TfrmBaseInfoBase {
    Q_OBJECT
public:
    TfrmBaseUnits(QWidget* owner, const QString& actionName = {}, int moduleId = 0);
    ui::DataGrid* grid;
    QLineEdit* edName;

protected:
    void QBaseInfoAfterInsert() override;
};

// Employee types; the built-in kinds (fFlag not 0) can be neither edited nor deleted.
class TfrmBaseEType : public TfrmBaseInfoBase {
    Q_OBJECT
public:
    TfrmBaseEType(QWidget* owner, const QString& actionName = {}, int moduleId = 0);
    ui::DataGrid* grid;
    QLineEdit* edName;

protected:
    void QBaseInfoAfterInsert() override;
    void dsBaseInfoStateChange() override;
};

class TfrmBasePType : public TfrmBaseInfoBase {
    Q_OBJECT
public:
    TfrmBasePType(QWidget* owner, const QString& actionName = {}, int moduleId = 0);
    ui::DataGrid* grid;
    QLineEdit* edCode;

protected:
    void QBaseInfoAfterInsert() override;
};

class TfrmBaseTranMode : public TfrmBaseInfoBase {
    Q_OBJECT
public:
    TfrmBaseTranMode(QWidget* owner, const QString& actionName = {}, int moduleId = 0);
    ui::DataGrid* grid;
    QLineEdit* edName;

protected:
    void QBaseInfoAfterInsert() override;
};

class TfrmBaseMoney : public TfrmBaseInfoBase {
    Q_OBJECT
public:
    TfrmBaseMoney(QWidget* owner, const QString& actionName = {}, int moduleId = 0);
    ui::DataGrid* grid;
    QLineEdit* edName;
    QLineEdit* edRate;

protected:
    void QBaseInfoAfterInsert() override;
};

class TfrmBaseFee : public TfrmBaseInfoBase {
    Q_OBJECT
public:
    TfrmBaseFee(QWidget* owner, const QString& actionName = {}, int moduleId = 0);
    ui::DataGrid* grid;
    QLineEdit* edName;

protected:
    void QBaseInfoAfterInsert() override;
};

class TfrmBaseStorage : public TfrmBaseInfoBase {
    Q_OBJECT
public:
    TfrmBaseStorage(QWidget* owner, const QString& actionName = {}, int moduleId = 0);
    ui::DataGrid* grid;
    QLineEdit* edCode;

protected:
    void QBaseInfoAfterInsert() override;

private:
    data::RecordSet keepers_;
};

// The bill number scheme: one row per bill type, only the prefix (at most 4 characters)
// is edited; rows are neither added nor deleted.
class TfrmBaseSheetType : public TfrmBaseInfoBase {
    Q_OBJECT
public:
    TfrmBaseSheetType(QWidget* owner, const QString& actionName = {}, int moduleId = 0);
    ui::DataGrid* grid;
    QLineEdit* edCode;

protected:
    void LoadRights() override;
};

}  // namespace tessor::client
