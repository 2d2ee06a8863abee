/*
 * Search dialogs that pick one product, customer or provider and return its fid. TfrmPickerBase
 * builds a condition box (a tree combo over categories or areas, and code and name edits), four
 * buttons and a read-only result grid from a PickerSpec; the three subclasses only supply specs.
 * pickerInstance keeps one dialog per kind, made on first use and deleted with the data module.
 * showPicker prepares that dialog, centres it and runs it modally, and installPickers registers
 * showPicker for each kind. The exec result is the chosen fid, or -1 on cancel; callers get 0 for
 * anything not positive.
 */
#include "client/masterdata/pickers/tfrmfilters.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "client/lookups/lookups.h"
#include "client/masterdata/pickers/searchconditions.h"
#include "client/masterdata/pickers/treecombo.h"
#include "client/session/tdmclient.h"
#include "widgets/datagrid.h"
#include "widgets/dataguard.h"
#include "widgets/enterfocus.h"
#include "widgets/waitcursor.h"

namespace tessor::client {

namespace {
const QString kHint = QStringLiteral("（可用%模糊查询）");
}

TfrmPickerBase::TfrmPickerBase(QWidget* owner, const PickerSpec& desc) : TfrmDailogBase(owner), spec_(desc) {
    setWindowTitle(desc.caption);
    // one instance for the run: closing hides it
    setAttribute(Qt::WA_DeleteOnClose, false);
    // The list's connection is set in prepare, before each run, not here.
    treeList_.setSql(desc.treeSql);
    treeList_.setObjectName(QStringLiteral("treeList"));
    results_.setObjectName(QStringLiteral("results"));

    auto* group = new QGroupBox(QStringLiteral("检索条件"), this);
    ui::LookupSpec treeSpec;
    treeSpec.list = &treeList_;
    treeSpec.displayField = QStringLiteral("fName");
    treeSpec.allowClear = true;
    // Clearing is allowed, so the search can run without a category or area.
    tree_ = new TreeCombo(treeSpec, QStringLiteral("fParentID"), group);
    code_ = new QLineEdit(group);
    name_ = new QLineEdit(group);
    code_->setObjectName(QStringLiteral("edCode"));
    name_->setObjectName(QStringLiteral("edName"));
    auto* grid = new QGridLayout(group);
    grid->addWidget(new QLabel(desc.treeLabel, group), 0, 0);
    grid->addWidget(tree_, 0, 1);
    grid->addWidget(new QLabel(desc.codeLabel, group), 1, 0);
    grid->addWidget(code_, 1, 1);
    grid->addWidget(new QLabel(kHint, group), 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("名　　称："), group), 2, 0);
    grid->addWidget(name_, 2, 1);
    grid->addWidget(new QLabel(kHint, group), 2, 2);
    grid->setColumnMinimumWidth(1, 200);

    find_ = new QPushButton(QStringLiteral("检索[&F]"), this);
    ok_ = new QPushButton(QStringLiteral("确定[&O]"), this);
    cancel_ = new QPushButton(QStringLiteral("取消[&E]"), this);
    clear_ = new QPushButton(QStringLiteral("清除[&C]"), this);
    // 确定 is the OK of the result list; a focused button takes Enter itself
    setEnterButton(ok_);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(find_);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    buttons->addWidget(clear_);
    buttons->addStretch();

    grid_ = new ui::DataGrid(&results_, this);
    grid_->setObjectName(QStringLiteral("grid"));
    grid_->setColumns(desc.columns);
    grid_->setReadOnly(true);
    grid_->setRowSelect(true);
    grid_->verticalHeader()->hide();
    grid_->setMinimumSize(560, 260);
    // With this filter, Enter in the grid chooses the row.
    grid_->installEventFilter(this);
    // the last search field's Enter is 检索: 确定 acts on a list, and before a search
    // there is none (after one it would take a row the new conditions may not hold)
    name_->setProperty(kKeepEnter, true);
    name_->installEventFilter(this);

    auto* top = new QHBoxLayout;
    top->addWidget(group, 1);
    top->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(grid_, 1);

    connect(find_, &QPushButton::clicked, this, &TfrmPickerBase::search);
    connect(ok_, &QPushButton::clicked, this, &TfrmPickerBase::choose);
    // -1 marks a cancel; showPicker turns it into 0.
    connect(cancel_, &QPushButton::clicked, this, [this] { done(-1); });
    connect(clear_, &QPushButton::clicked, this, &TfrmPickerBase::clear);
    // A double-click on an actual row chooses it; one on empty space does nothing.
    connect(grid_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid()) choose();
    });
}

void TfrmPickerBase::prepare() {
    // With no data module, both lists are left without a connection.
    Connection* c = TdmClient::instance() ? &TdmClient::instance()->account() : nullptr;
    treeList_.setConnection(c);
    results_.setConnection(c);
    ui::guarded(this, [this] {
        // The chosen node is kept across the re-open, so the tree combo shows the same node again.
        const QVariant key = tree_->key();
        treeList_.close();
        treeList_.open();
        tree_->setKey(key);
        // A result list from an earlier run is queried again rather than dropped.
        if (results_.isActive()) results_.requery(true);
    });
    // The stored result is reset to 0 before each run.
    setResult(0);
}

void TfrmPickerBase::search() {
    ui::WaitCursor wait;
    // With area "01" and code "A%", this selects the partners under area 01 whose code matches the
    // like pattern A%.
    const SearchConditions c = buildSearchConditions(spec_.treeColumn, tree_->chosenValue(QStringLiteral("fCode")).toString(),
                                                     code_->text(), name_->text());
    ui::guarded(this, [&] { c.openOn(results_, spec_.baseSql, QStringLiteral(" order by fCode")); });
    // With the focus on the grid, the next Enter chooses the current row.
    grid_->setFocus();
}

void TfrmPickerBase::choose() {
    // Nothing happens before a search or when it found no rows.
    if (!results_.isActive() || results_.isEmpty()) return;
    const int id = results_.value(QStringLiteral("fid")).toInt();
    // A fid of 0 or less keeps the dialog open; done(id) makes the id the exec result.
    if (id > 0) done(id);
}

void TfrmPickerBase::clear() {
    tree_->setKey(QVariant());
    code_->clear();
    name_->clear();
    results_.close();
}

// Escape takes the same path as 取消.
void TfrmPickerBase::reject() { done(-1); }

void TfrmPickerBase::closeEvent(QCloseEvent* event) {
    // only "确定[&O]" and "取消[&E]" close the picker (they do not pass here)
    event->ignore();
}

bool TfrmPickerBase::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == grid_ || watched == name_) && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Only a plain Enter, or one with just the keypad modifier, is caught; Shift+Enter goes on
        // as usual.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & ~Qt::KeypadModifier)) {
            if (watched == grid_)
                ok_->click();  // the list is the last input: Enter is 确定
            else
                find_->click();
            // The key is consumed, so no default button also reacts to it.
            return true;
        }
    }
    return TfrmDailogBase::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------

TfrmProductFilter::TfrmProductFilter(QWidget* owner)
    : TfrmPickerBase(owner, PickerSpec{
                                QStringLiteral("产品检索"),
                                QStringLiteral("类　　别："),
                                lookupDecl(Lookup::ProductTypes).sql(),
                                QStringLiteral("fTypeCode"),
                                QStringLiteral("产品代码："),
                                lookupDecl(Lookup::Products).select,
                                {{QStringLiteral("fCode"), QStringLiteral("产品代码"), 100},
                                 {QStringLiteral("fTypeCode"), QStringLiteral("类别代码"), 70},
                                 {QStringLiteral("fName"), QStringLiteral("名称"), 120},
                                 {QStringLiteral("fSpec"), QStringLiteral("规格"), 90},
                                 {QStringLiteral("fColor"), QStringLiteral("颜色"), 60},
                                 {QStringLiteral("fUnitsName"), QStringLiteral("单位"), 50}},
                            }) {}

namespace {
// Customers and providers share the area tree, the tree column and the columns; only the caption,
// the code label and the list differ.
PickerSpec partnerSpec(const QString& caption, const QString& codeLabel, Lookup list) {
    return PickerSpec{caption,
                      QStringLiteral("地　　区："),
                      lookupDecl(Lookup::Areas).sql(),
                      QStringLiteral("fAreaCode"),
                      codeLabel,
                      lookupDecl(list).select,
                      {{QStringLiteral("fCode"), QStringLiteral("代码"), 100},
                       {QStringLiteral("fAreaCode"), QStringLiteral("地区码"), 80},
                       {QStringLiteral("fName"), QStringLiteral("名称"), 240}}};
}
}  // namespace

TfrmCustomerFilter::TfrmCustomerFilter(QWidget* owner)
    : TfrmPickerBase(owner, partnerSpec(QStringLiteral("客户检索"), QStringLiteral("客户代码："), Lookup::Customers)) {}

TfrmProviderFilter::TfrmProviderFilter(QWidget* owner)
    : TfrmPickerBase(owner,
                     partnerSpec(QStringLiteral("供应商检索"), QStringLiteral("供应商代码："), Lookup::Providers)) {}

// ---------------------------------------------------------------------------------------

TfrmPickerBase* pickerInstance(Picker picker) {
    // One slot per Picker value. QPointer becomes null once a dialog is deleted, so the next call
    // makes a new one.
    static QPointer<TfrmPickerBase> instances[3];
    TdmClient* dm = TdmClient::instance();
    QPointer<TfrmPickerBase>& p = instances[int(picker)];
    // Without a data module no dialog is made, and showPicker returns 0.
    if (!dm) return nullptr;
    if (!p) {
        switch (picker) {
            case Picker::Product: p = new TfrmProductFilter(nullptr); break;
            case Picker::Customer: p = new TfrmCustomerFilter(nullptr); break;
            case Picker::Provider: p = new TfrmProviderFilter(nullptr); break;
        }
        // its lists read the data module's account connection: it goes with the module
        TfrmPickerBase* made = p;
        // The dialog is the context object, so if it is deleted first this connection goes with
        // it.
        QObject::connect(dm, &QObject::destroyed, made, [made] { delete made; });
    }
    return p;
}

namespace {
int showPicker(Picker picker, QWidget* parent) {
    TfrmPickerBase* dialog = pickerInstance(picker);
    if (!dialog) return 0;
    dialog->prepare();
    if (parent) {
        dialog->adjustSize();
        QRect frame = dialog->frameGeometry();
        // The dialog is centred on the caller's top-level window, not on the calling widget.
        frame.moveCenter(parent->window()->frameGeometry().center());
        dialog->move(frame.topLeft());
    }
    const int result = dialog->exec();
    // Cancel (-1) and the reset value 0 both come back as 0.
    return result > 0 ? result : 0;
}
}  // namespace

void installPickers() {
    // Each kind gets a closure over its own Picker value.
    for (Picker p : {Picker::Product, Picker::Customer, Picker::Provider})
        installPicker(p, [p](QWidget* parent) { return showPicker(p, parent); });
}

}  // namespace tessor::client
