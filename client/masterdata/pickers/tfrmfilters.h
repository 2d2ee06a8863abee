#pragma once

#include "client/frameworks/pickers.h"
#include "client/frameworks/tfrmdailogbase.h"
#include "dataset/recordset.h"
#include "widgets/recordsetmodel.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tessor::ui {
class DataGrid;
}

namespace tessor::client {

class TreeCombo;

// What distinguishes the product, customer and provider pickers.
struct PickerSpec {
    QString caption;
    QString treeLabel;    // "类　　别：", "地　　区："
    QString treeSql;      // fID, fParentID, fCode, fName (shown: code_name), ordered by code
    QString treeColumn;   // the result's code column of the tree: fTypeCode, fAreaCode
    QString codeLabel;    // "产品代码：", "客户代码：", "供应商代码："
    QString baseSql;      // the result list; conditions are appended
    QList<ui::Column> columns;
};

// The shared pickers: search conditions, a read-only result list, and four buttons.
// exec() returns the chosen row's fid (> 0) through "确定[&O]" or a double click on a
// row, -1 through "取消[&E]" or Escape; it cannot be closed otherwise. "检索[&F]"
// re-opens the list on the conditions, "清除[&C]" empties them and closes the list.
class TfrmPickerBase : public TfrmDailogBase {
    Q_OBJECT

public:
    TfrmPickerBase(QWidget* owner, const PickerSpec& desc);

    TreeCombo* treeCombo() const { return tree_; }
    QLineEdit* codeEdit() const { return code_; }
    QLineEdit* nameEdit() const { return name_; }
    ui::DataGrid* grid() const { return grid_; }
    data::RecordSet& results() { return results_; }
    QPushButton* findButton() const { return find_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* clearButton() const { return clear_; }

    // Before each showing: the lists follow the account connection of the moment.
    void prepare();

    void search();
    void choose();  // "确定[&O]": closes with the current row's fid when the list has rows
    void clear();
    void reject() override;  // Escape is "取消[&E]"

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PickerSpec spec_;
    data::RecordSet treeList_;
    data::RecordSet results_;
    TreeCombo* tree_;
    QLineEdit* code_;
    QLineEdit* name_;
    ui::DataGrid* grid_;
    QPushButton *find_, *ok_, *cancel_, *clear_;
};

// "产品检索": products of vProduct.
class TfrmProductFilter : public TfrmPickerBase {
    Q_OBJECT
public:
    explicit TfrmProductFilter(QWidget* owner = nullptr);
};

// "客户检索": customers of vCustomer.
class TfrmCustomerFilter : public TfrmPickerBase {
    Q_OBJECT
public:
    explicit TfrmCustomerFilter(QWidget* owner = nullptr);
};

// "供应商检索": providers of vProvider.
class TfrmProviderFilter : public TfrmPickerBase {
    Q_OBJECT
public:
    explicit TfrmProviderFilter(QWidget* owner = nullptr);
};

// The one live instance of a picker (created on first use, freed with the data module),
// or null when there is no account connection.
TfrmPickerBase* pickerInstance(Picker picker);
// Makes these dialogs the shared pickers (pick()); registerMasterdataWindows() calls it.
void installPickers();

}  // namespace tessor::client
