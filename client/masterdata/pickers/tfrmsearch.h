#pragma once

#include "client/frameworks/tfrmdailogbase.h"
#include "client/masterdata/pickers/searchconditions.h"
#include "dataset/recordset.h"

class QLineEdit;
class QPushButton;

namespace tessor::client {

class TreeCombo;

// The search dialog ("检索") of the product and partner windows: a tree node, a code and
// a name give the condition string (SearchConditions) that the window appends to its
// SELECT. Each window holds its own instance, reused for every search.
class TfrmSearchBase : public TfrmDailogBase {
    Q_OBJECT

public:
    TfrmSearchBase(QWidget* owner, const QString& treeLabel, const QString& treeSql, const QString& treeColumn);

    // Shows the dialog modally (the tree re-read first); true on "确定[&O]".
    bool run();
    const SearchConditions& conditions() const { return conditions_; }

    TreeCombo* treeCombo() const { return tree_; }
    QLineEdit* codeEdit() const { return code_; }
    QLineEdit* nameEdit() const { return name_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* clearButton() const { return clear_; }

    void accept() override;  // builds the conditions
    void clear();

private:
    QString treeColumn_;
    data::RecordSet treeList_;
    SearchConditions conditions_;
    TreeCombo* tree_;
    QLineEdit* code_;
    QLineEdit* name_;
    QPushButton *ok_, *cancel_, *clear_;
};

// The product search: product type, code, name; conditions over tProduct.
class TfrmLookupProduct : public TfrmSearchBase {
    Q_OBJECT
public:
    explicit TfrmLookupProduct(QWidget* owner);
};

// The partner search: area, code, name; conditions over tCustomer or tProvider.
class TfrmLookupProCus : public TfrmSearchBase {
    Q_OBJECT
public:
    explicit TfrmLookupProCus(QWidget* owner);
};

}  // namespace tessor::client
