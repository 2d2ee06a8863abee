#pragma once

#include "client/frameworks/tfrminfobase.h"
#include "client/lookups/lookups.h"

class QFormLayout;
class QGroupBox;
class QLineEdit;
class QTabWidget;

namespace tessor::client {

struct SearchConditions;
class TfrmLookupProCus;
class TreeCombo;

// The customer and provider windows: the same columns, labels and pages, with a partner
// search as filter and opening balances that are fixed once the account book is in effect.
class TfrmBasePartner : public TfrmBaseInfoBase {
    Q_OBJECT

public:
    struct Texts {
        QString caption, table;
        QString codeLabel, nameLabel, fullNameLabel, typeLabel, beginDateLabel, statusText, originLabel;
        QString duplicateCode;
        QString listCode, listName;  // the list's and the find dialog's column heads
    };

    TfrmBasePartner(QWidget* owner, const QString& actionName, int moduleId, const Texts& texts);

    QTabWidget* pages = nullptr;
    QLineEdit* edCode = nullptr;
    TreeCombo* cbArea = nullptr;
    QLineEdit* edOriginSum = nullptr;
    QLineEdit* edRemain = nullptr;
    QGroupBox* gbOpening = nullptr;
    TfrmLookupProCus* search = nullptr;

    // "过滤" once the partner search returned OK: the partners it selects.
    void applyFilter(const SearchConditions& conditions);
    void acFilterExecute();

protected:
    void QBaseInfoAfterInsert() override;
    void dsBaseInfoStateChange() override;
    // The type editor of page 1 (a number for customers, a list for providers).
    virtual QWidget* makeTypeEditor() = 0;
    // Finishes the window (call last in the concrete constructor).
    void build();

    Texts texts_;
    LookupList areas_;
};

// "客户基础资料".
class TfrmBaseCustomer : public TfrmBasePartner {
    Q_OBJECT
public:
    TfrmBaseCustomer(QWidget* owner, const QString& actionName = {}, int moduleId = 0);

protected:
    QWidget* makeTypeEditor() override;
};

// "供应商基础资料": providers also need a provider type.
class TfrmBaseProvider : public TfrmBasePartner {
    Q_OBJECT
public:
    TfrmBaseProvider(QWidget* owner, const QString& actionName = {}, int moduleId = 0);

protected:
    QWidget* makeTypeEditor() override;

private:
    LookupList types_;
};

}  // namespace tessor::client
