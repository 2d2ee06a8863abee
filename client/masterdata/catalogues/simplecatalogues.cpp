/*
 * Defines the small single-table catalogue windows: units, employee types, supplier types,
 * transport modes, currencies, fee items, storages and bill types. Each sets its list query and
 * update table, then declares its fields, which produces the grid, the edit form and the find
 * fields. It then fetches the editors it needs by field name and finally calls FormCreate. After
 * an insert, each window focuses its first editor through focusEdit. A few windows add their own
 * rules: supplier types and storages reject duplicate codes, built-in employee types cannot be
 * modified or deleted, new storages start enabled and offer a list of storage keepers, and bill
 * types allow only their code to be edited.
 */
#include "client/masterdata/catalogues/simplecatalogues.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "client/session/tdmclient.h"
#include "widgets/datagrid.h"
#include "widgets/dataguard.h"

namespace tessor::client {

using data::FieldType;

namespace {

// Selects the editor's whole text so that typing replaces whatever is already in it.
void focusEdit(QLineEdit* edit) {
    edit->setFocus();
    edit->selectAll();
}

}  // namespace

// ----------------------------------------------------------------------------------------

TfrmBaseUnits::TfrmBaseUnits(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmBaseInfoBase(owner, actionName, moduleId) {
    setWindowTitle(QStringLiteral("计量单位基础资料"));
    QBaseInfo.setSql(QStringLiteral("select * from tUnits order by fID"));
    QBaseInfo.setUpdateTable(QStringLiteral("tUnits"));
    // fID is declared only as the key, so it appears neither in the grid nor in the form.
    grid = declare({FieldDecl(QStringLiteral("fID")).key(),
                    FieldDecl(QStringLiteral("fName"), QStringLiteral("名称")).size(10)
                        .line(QStringLiteral("单位名称：")).grid(100).find(100),
                    FieldDecl(QStringLiteral("fNotes"), QStringLiteral("备注")).size(200)
                        .memo(QStringLiteral("备    注：")).grid(180).find(180)});
    edName = fieldEditor<QLineEdit>(this, QStringLiteral("fName"));
    FormCreate();
}

// After an insert, the name editor takes focus.
void TfrmBaseUnits::QBaseInfoAfterInsert() { focusEdit(edName); }

// ----------------------------------------------------------------------------------------

TfrmBaseEType::TfrmBaseEType(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmBaseInfoBase(owner, actionName, moduleId) {
    setWindowTitle(QStringLiteral("员工类型基础资料"));
    QBaseInfo.setSql(QStringLiteral("select * from tEType order by fID"));
    QBaseInfo.setUpdateTable(QStringLiteral("tEType"));
    // fFlag is hidden and read-only. A non-zero value marks a type the employee windows look up by
    // flag (1, 2, 3 and 5), so users cannot set it here.
    grid = declare({FieldDecl(QStringLiteral("fID")).key(),
                    FieldDecl(QStringLiteral("fName"), QStringLiteral("类型名称")).size(50)
                        .line(QStringLiteral("员工类型名：")).grid(120).find(150),
                    FieldDecl(QStringLiteral("fNotes"), QStringLiteral("备注")).size(200)
                        .memo(QStringLiteral("备     注：")).grid(160),
                    FieldDecl(QStringLiteral("fFlag")).readOnly().hidden()});
    edName = fieldEditor<QLineEdit>(this, QStringLiteral("fName"));
    FormCreate();
}

void TfrmBaseEType::QBaseInfoAfterInsert() { focusEdit(edName); }

// The base class sets the actions first, and this override then disables some of them. A row being
// inserted is never locked, even though it may have no fFlag yet. Example: the current row has
// fFlag 2, so modify and delete are disabled; for a row with fFlag 0, the base class decides.
void TfrmBaseEType::dsBaseInfoStateChange() {
    TfrmBaseInfoBase::dsBaseInfoStateChange();
    // the kinds the program relies on stay as they are
    const bool builtIn = QBaseInfo.isActive() && QBaseInfo.currentIndex() >= 0 &&
                         QBaseInfo.state() != data::RecordSet::Insert &&
                         QBaseInfo.value(QStringLiteral("fFlag")).toInt() != 0;
    if (builtIn) {
        acModify->setEnabled(false);
        acDelete->setEnabled(false);
    }
}

// ----------------------------------------------------------------------------------------

TfrmBasePType::TfrmBasePType(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmBaseInfoBase(owner, actionName, moduleId) {
    setWindowTitle(QStringLiteral("供应商类别基础资料"));
    // Supplier types are listed by code, not by ID.
    QBaseInfo.setSql(QStringLiteral("select * from tPType order by fCode"));
    QBaseInfo.setUpdateTable(QStringLiteral("tPType"));
    // The uniqueness query ignores case, so "a1" and "A1" count as duplicates.
    setUniqueSql(QStringLiteral("select fID from tPType where upper(fCode) = upper(:code)"));
    grid = declare({FieldDecl(QStringLiteral("fID")).key(),
                    FieldDecl(QStringLiteral("fCode"), QStringLiteral("类别编号")).size(50)
                        .line(QStringLiteral("类别编号：")).grid(80).find(80),
                    FieldDecl(QStringLiteral("fName"), QStringLiteral("类别名称")).size(50)
                        .line(QStringLiteral("类别名称：")).grid(120).find(150),
                    FieldDecl(QStringLiteral("fNotes"), QStringLiteral("备注")).size(50)
                        .line(QStringLiteral("备    注：")).grid(120)});
    // "code" is the parameter name used in the uniqueness SQL above.
    validateUnique(QStringLiteral("fCode"), QStringLiteral("供应商类别编码重复，请重新输入"), QStringLiteral("code"));
    edCode = fieldEditor<QLineEdit>(this, QStringLiteral("fCode"));
    FormCreate();
}

void TfrmBasePType::QBaseInfoAfterInsert() { focusEdit(edCode); }

// ----------------------------------------------------------------------------------------

TfrmBaseTranMode::TfrmBaseTranMode(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmBaseInfoBase(owner, actionName, moduleId) {
    setWindowTitle(QStringLiteral("运输方式基础资料"));
    QBaseInfo.setSql(QStringLiteral("select * from tTranMode order by fID"));
    QBaseInfo.setUpdateTable(QStringLiteral("tTranMode"));
    grid = declare({FieldDecl(QStringLiteral("fID")).key(),
                    FieldDecl(QStringLiteral("fTranName"), QStringLiteral("运输名称")).size(50)
                        .line(QStringLiteral("运输名称：")).grid(120).find(120),
                    FieldDecl(QStringLiteral("fNotes"), QStringLiteral("备注")).size(50)
                        .line(QStringLiteral("备    注：")).grid(160).find(160)});
    // This table's name column is fTranName, not fName.
    edName = fieldEditor<QLineEdit>(this, QStringLiteral("fTranName"));
    FormCreate();
}

void TfrmBaseTranMode::QBaseInfoAfterInsert() { focusEdit(edName); }

// ----------------------------------------------------------------------------------------

TfrmBaseMoney::TfrmBaseMoney(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmBaseInfoBase(owner, actionName, moduleId) {
    setWindowTitle(QStringLiteral("币种基础资料"));
    QBaseInfo.setSql(QStringLiteral("select * from tMoney order by fID"));
    QBaseInfo.setUpdateTable(QStringLiteral("tMoney"));
    // fRate is declared as a float, so the line editor holds a number, not text.
    grid = declare({FieldDecl(QStringLiteral("fID")).key(),
                    FieldDecl(QStringLiteral("fMoney"), QStringLiteral("币种名称")).size(50)
                        .line(QStringLiteral("币种名称：")).grid(120).find(120),
                    FieldDecl(QStringLiteral("fRate"), QStringLiteral("税率")).type(FieldType::Float)
                        .line(QStringLiteral("税    率：")).grid(80).find(80)});
    edName = fieldEditor<QLineEdit>(this, QStringLiteral("fMoney"));
    edRate = fieldEditor<QLineEdit>(this, QStringLiteral("fRate"));
    FormCreate();
}

void TfrmBaseMoney::QBaseInfoAfterInsert() { focusEdit(edName); }

// ----------------------------------------------------------------------------------------

TfrmBaseFee::TfrmBaseFee(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmBaseInfoBase(owner, actionName, moduleId) {
    setWindowTitle(QStringLiteral("费用项目"));
    QBaseInfo.setSql(QStringLiteral("select * from tFee order by fID"));
    QBaseInfo.setUpdateTable(QStringLiteral("tFee"));
    grid = declare({FieldDecl(QStringLiteral("fID")).key(),
                    FieldDecl(QStringLiteral("fName"), QStringLiteral("费用名称")).size(50)
                        .line(QStringLiteral("费用名称：")).grid(120).find(120),
                    FieldDecl(QStringLiteral("fNotes"), QStringLiteral("备注")).size(50)
                        .line(QStringLiteral("备    注：")).grid(160).find(160)});
    edName = fieldEditor<QLineEdit>(this, QStringLiteral("fName"));
    FormCreate();
}

void TfrmBaseFee::QBaseInfoAfterInsert() { focusEdit(edName); }

// ----------------------------------------------------------------------------------------

TfrmBaseStorage::TfrmBaseStorage(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmBaseInfoBase(owner, actionName, moduleId), keepers_(&TdmClient::instance()->account()) {
    setWindowTitle(QStringLiteral("仓库基础资料"));
    QBaseInfo.setSql(QStringLiteral("select * from tStorage order by fCode"));
    QBaseInfo.setUpdateTable(QStringLiteral("tStorage"));
    setUniqueSql(QStringLiteral("select fID from tStorage where upper(fCode) = upper(:code)"));

    // the storage keepers' names to choose from; any other name may be typed
    ui::guarded(this, [this] {
        // Only active storage keepers (fStatus 1) are offered, ordered by code.
        keepers_.setSql(QStringLiteral("select fName from vStorageManager where fStatus = 1 order by fCode"));
        keepers_.open();
    });
    QStringList names;
    // If the keeper list failed to open, the combo starts empty but still accepts typed names.
    for (int r = 0; keepers_.isActive() && r < keepers_.recordCount(); ++r) names << keepers_.valueAt(r, 0).toString();
    auto* manager = new QComboBox;
    manager->setEditable(true);
    manager->addItems(names);

    // The same two-decimal format is used for all three amount fields.
    const QString money = QStringLiteral("0.00");
    grid = declare({FieldDecl(QStringLiteral("fID")).key(),
                    FieldDecl(QStringLiteral("fCode"), QStringLiteral("仓库代码")).size(50)
                        .line(QStringLiteral("仓库代码：")).grid(80).find(80),
                    FieldDecl(QStringLiteral("fName"), QStringLiteral("仓库名称")).size(50)
                        .line(QStringLiteral("仓库名称：")).grid(120).find(150),
                    FieldDecl(QStringLiteral("fAddress"), QStringLiteral("地址")).size(255)
                        .line(QStringLiteral("地    址：")),
                    FieldDecl(QStringLiteral("fManager"), QStringLiteral("仓管员")).size(50)
                        .editor(QStringLiteral("仓 管 员："), manager).grid(80),
                    FieldDecl(QStringLiteral("fTel"), QStringLiteral("电话")).size(50).line(QStringLiteral("电    话：")),
                    FieldDecl(QStringLiteral("fStatus"), QStringLiteral("状态")).type(FieldType::Boolean)
                        .check(QStringLiteral("状    态："), QStringLiteral("启  用")).grid(50),
                    FieldDecl(QStringLiteral("fMaxSum"), QStringLiteral("最大库存量")).format(money)
                        .line(QStringLiteral("最大库存量：")),
                    FieldDecl(QStringLiteral("fMinSum"), QStringLiteral("最小库存量")).format(money)
                        .line(QStringLiteral("最小库存量：")),
                    FieldDecl(QStringLiteral("fCurSum"), QStringLiteral("库存当前额")).format(money)
                        .line(QStringLiteral("库存当前额：")),
                    FieldDecl(QStringLiteral("fNotes"), QStringLiteral("备注")).size(200)
                        .memo(QStringLiteral("备    注："))});
    validateUnique(QStringLiteral("fCode"), QStringLiteral("仓库编码重复，请重新输入"), QStringLiteral("code"));
    edCode = fieldEditor<QLineEdit>(this, QStringLiteral("fCode"));
    FormCreate();
}

// A new storage starts enabled before its code editor takes focus.
void TfrmBaseStorage::QBaseInfoAfterInsert() {
    QBaseInfo.setValue(QStringLiteral("fStatus"), 1);
    focusEdit(edCode);
}

// ----------------------------------------------------------------------------------------

TfrmBaseSheetType::TfrmBaseSheetType(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmBaseInfoBase(owner, actionName, moduleId) {
    setWindowTitle(QStringLiteral("单据编码方案"));
    // Only these three columns are loaded and saved.
    QBaseInfo.setSql(QStringLiteral("select fID, fCode, fName from tBillType order by fID"));
    QBaseInfo.setUpdateTable(QStringLiteral("tBillType"));
    // the bill types have no rule of their own in the database
    grid = declare({FieldDecl(QStringLiteral("fID"), QStringLiteral("类型")).readOnly().grid(50),
                    FieldDecl(QStringLiteral("fCode"), QStringLiteral("单据编码")).size(4)
                        .line(QStringLiteral("单据编码：")).grid(80).find(80)
                        .required(QStringLiteral("单据编码不能为空，请重新输入！")),
                    FieldDecl(QStringLiteral("fName"), QStringLiteral("单据名称")).readOnly()
                        .line(QStringLiteral("单据名称：")).grid(140).find(150)});
    edCode = fieldEditor<QLineEdit>(this, QStringLiteral("fCode"));
    // Typing is capped at 4 characters to match size(4), and the hint below states the same limit.
    edCode->setMaxLength(4);
    auto* hint = new QLabel(QStringLiteral("单据编码的最大长度为4位"), editPanel());
    editForm()->addRow(QString(), hint);
    // Hiding the actions removes the buttons, and LoadRights below also withdraws the rights
    // behind them.
    acNew->setVisible(false);
    acDelete->setVisible(false);
    FormCreate();
}

// Calls the base first so its rights are loaded, then forces insert and delete off whatever the
// user's rights say.
void TfrmBaseSheetType::LoadRights() {
    TfrmBaseInfoBase::LoadRights();
    // the rows are the bill types themselves
    CanInsert = false;
    CanDelete = false;
}

}  // namespace tessor::client
