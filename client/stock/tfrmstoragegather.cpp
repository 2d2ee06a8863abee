/*
 * Edits the rows of one storage in a grid as a cached batch, and builds two windows on that.
 * TfrmStorageRows declares the product columns plus the caller's fields and actions; each subclass
 * constructor ends by calling start(), which opens the lists and the still-empty rows. Choosing a
 * storage rereads QRows for it. 编辑 switches edit mode, in which new, deleted and changed rows stay
 * in QRows until 保存 writes them with writeRows() and accepts them with commitUpdates(), or until
 * they are discarded. TfrmStorageGather adds the counted quantity with its time and user.
 * TfrmStorageAccFact adds book and counted quantities, their difference, and actions that fetch or
 * zero the counts.
 */
#include "client/stock/tfrmstoragegather.h"

#include <QAction>
#include <QCloseEvent>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include "client/frameworks/pickers.h"
#include "client/session/tdmclient.h"
#include "database/proccall.h"
#include "widgets/datagrid.h"
#include "widgets/dataguard.h"
#include "widgets/lookupcombo.h"
#include "widgets/msgbox.h"
#include "widgets/waitcursor.h"

namespace tessor::client {

using data::FieldType;
using data::RecordSet;

namespace {

// Counts a key as missing when it is null, invalid, blank text, or converts to 0. So QVariant()
// and QVariant(0) are blank, and QVariant(7) is not.
bool blank(const QVariant& v) { return v.isNull() || !v.isValid() || v.toString().trimmed().isEmpty() || v.toInt() == 0; }

QString saveFailed(const DbError& e) { return QStringLiteral("存盘失败！\r\n") + e.message(); }

}  // namespace

// All three record sets use the account connection of TdmClient::instance(), which is dereferenced
// here and so must exist.
TfrmStorageRows::TfrmStorageRows(QWidget* owner, const QString& actionName, int moduleId, const QString& caption,
                                 const QString& table, const QList<FieldDecl>& fields, const QList<ActionDecl>& more)
    : TfrmBase(owner, actionName, moduleId),
      QRows(&TdmClient::instance()->account()),
      QStorages(Lookup::Storages, &TdmClient::instance()->account()),
      QProducts(Lookup::Products, &TdmClient::instance()->account()) {
    setWindowTitle(caption);
    QProducts.readOnDemand();
    QRows.setSql(QStringLiteral("Select * from %1 where fStorageID=:FID order by fID").arg(table));
    QRows.setParam(QStringLiteral("FID"), 0);  // no storage chosen yet: no rows
    QRows.setUpdateTable(table);
    // With cached updates, appends, edits and deletes stay in QRows until writeRows() applies them
    // during a save or an import.
    QRows.setCachedUpdates(true);

    // the product's columns, then the window's own
    QList<FieldDecl> all{
        FieldDecl(QStringLiteral("fID")).type(FieldType::Integer).key(),
        FieldDecl(QStringLiteral("fStorageID")).type(FieldType::Integer).hidden(),
        FieldDecl(QStringLiteral("fProductID")).type(FieldType::Integer).hidden(),
        FieldDecl(QStringLiteral("sCode"), QStringLiteral("产品代码"))
            .shows(QStringLiteral("fProductID"), &QProducts, QStringLiteral("fCode")).grid(90),
        FieldDecl(QStringLiteral("sName"), QStringLiteral("产品名称"))
            .shows(QStringLiteral("fProductID"), &QProducts, QStringLiteral("fName")).grid(130, {}, true),
        FieldDecl(QStringLiteral("sUnitsName"), QStringLiteral("单位"))
            .shows(QStringLiteral("fProductID"), &QProducts, QStringLiteral("fUnitsName")).grid(45, {}, true),
        FieldDecl(QStringLiteral("sColor"), QStringLiteral("颜色"))
            .shows(QStringLiteral("fProductID"), &QProducts, QStringLiteral("fColor")).grid(60, {}, true),
        FieldDecl(QStringLiteral("sSpec"), QStringLiteral("规格"))
            .shows(QStringLiteral("fProductID"), &QProducts, QStringLiteral("fSpec")).grid(70, {}, true)};
    all += fields;
    for (const FieldDecl& f : all) {
        // A name starting with "r" is first made a calculated float field and then declared like
        // the rest; in TfrmStorageAccFact this is rAdjustQty.
        if (f.name().startsWith(u'r')) QRows.calculatedField(f.name(), FieldType::Float);
        f.declareIn(QRows);
    }
    // Adding a row with no storage chosen throws, so no row is created without a storage.
    QRows.beforeInsert.add([this](RecordSet&) {
        if (blank(storage())) throw data::DataError(QStringLiteral("请先选择盘点的仓库"));
    });
    // newRow runs after fStorageID is set, so a subclass's defaults see the storage already in
    // place.
    QRows.onNewRecord.add([this](RecordSet& rs) {
        rs.setValue(QStringLiteral("fStorageID"), storage());
        newRow(rs);
    });
    // A row cannot be posted without a product; an id of 0 counts as none.
    QRows.beforePost.add([](RecordSet& rs) {
        if (blank(rs.value(QStringLiteral("fProductID")))) throw data::DataError(QStringLiteral("请指定产品！"));
    });

    core_ = new RecordCore(this);
    const Right none = Right::None;
    using S = QStyle;
    auto key = [](auto k) { return QKeySequence(k); };
    // The toolbar order is 编辑, 新增 and 删除, then the subclass's extra actions, then navigation, 保存,
    // 取消, 查找, 打印 and 关闭.
    QList<ActionDecl> decls{
        {QStringLiteral("acModify"), QStringLiteral("编辑"), {}, key(Qt::CTRL | Qt::Key_E), S::SP_FileDialogDetailedView, true, Right::Edit},
        {QStringLiteral("acNew"), QStringLiteral("新增"), {}, key(Qt::CTRL | Qt::Key_Insert), S::SP_FileIcon, true, none, true},
        {QStringLiteral("acDelete"), QStringLiteral("删除"), {}, key(Qt::CTRL | Qt::Key_Delete), S::SP_TrashIcon}};
    decls += more;
    decls += QList<ActionDecl>{
        {QStringLiteral("acFirst"), QStringLiteral("首条"), {}, key(Qt::Key_F2), S::SP_MediaSkipBackward, true, none, true},
        {QStringLiteral("acPrior"), QStringLiteral("上条"), {}, key(Qt::Key_F3), S::SP_MediaSeekBackward},
        {QStringLiteral("acNext"), QStringLiteral("下条"), {}, key(Qt::Key_F4), S::SP_MediaSeekForward},
        {QStringLiteral("acLast"), QStringLiteral("末条"), {}, key(Qt::Key_F5), S::SP_MediaSkipForward},
        {QStringLiteral("acSave"), QStringLiteral("保存"), {}, key(Qt::CTRL | Qt::Key_S), S::SP_DialogSaveButton, true, none, true},
        {QStringLiteral("acCancel"), QStringLiteral("取消"), {}, key(Qt::CTRL | Qt::Key_Backspace), S::SP_BrowserStop},
        {QStringLiteral("acFind"), QStringLiteral("查找"), {}, {}, S::SP_FileDialogStart},
        {QStringLiteral("acPrint"), QStringLiteral("打印"), {}, {}, S::SP_FileDialogContentsView, true, Right::Print},
        {QStringLiteral("acExit"), QStringLiteral("关闭"), {}, key(Qt::CTRL | Qt::Key_Q), S::SP_DialogCloseButton, true, none, true}};
    ToolBar = core_->buildActions(decls);
    // Each member is looked up in core_ by the same name used in decls, after buildActions has
    // created them.
    for (auto [slot, name] : {std::pair{&acModify, "acModify"}, {&acNew, "acNew"}, {&acDelete, "acDelete"},
                              {&acFirst, "acFirst"}, {&acPrior, "acPrior"}, {&acNext, "acNext"}, {&acLast, "acLast"},
                              {&acSave, "acSave"}, {&acCancel, "acCancel"}, {&acFind, "acFind"},
                              {&acPrint, "acPrint"}, {&acExit, "acExit"}})
        *slot = core_->action(QString::fromLatin1(name));
    // 编辑 is checkable so it shows edit mode; updateActions sets its check mark from editMode_.
    acModify->setCheckable(true);
    core_->bindRight(Right::Edit, &CanEdit);
    core_->bindRight(Right::Print, &CanPrint);
    // 查找 and 打印 have no operation here
    core_->onTriggered(QStringLiteral("acModify"), [this] { acModifyExecute(); });
    core_->onTriggered(QStringLiteral("acNew"), [this] { acNewExecute(); });
    core_->onTriggered(QStringLiteral("acDelete"), [this] { acDeleteExecute(); });
    core_->onTriggered(QStringLiteral("acSave"), [this] { acSaveExecute(); });
    core_->onTriggered(QStringLiteral("acCancel"), [this] { acCancelExecute(); });
    core_->onTriggered(QStringLiteral("acExit"), [this] { close(); });
    core_->navigate([this] { return &QRows; });

    auto* top = new QWidget(this);
    auto* row = new QHBoxLayout(top);
    row->setContentsMargins(8, 4, 8, 4);
    auto* label = new QLabel(QStringLiteral("请选择盘点仓库："), top);
    ui::LookupSpec storages = QStorages.lookupSpec();
    storages.columns = {{QStringLiteral("fName"), QStringLiteral("名称"), 120},
                        {QStringLiteral("fCode"), QStringLiteral("编码"), 60}};
    cbStorage = new ui::LookupCombo(storages, top);
    cbStorage->setObjectName(QStringLiteral("cbStorage"));
    cbStorage->setMinimumWidth(180);
    label->setBuddy(cbStorage);
    row->addWidget(label);
    row->addWidget(cbStorage);
    row->addStretch();
    connect(cbStorage, &ui::LookupCombo::keyChosen, this, [this](const QVariant& key) { setStorage(key); });

    grid = new ui::DataGrid(&QRows, this);
    grid->setObjectName(QStringLiteral("wwDBGrid"));
    grid->setAutoEdit(true);
    grid->setAllowInsert(true);
    grid->setColumns(gridColumnsOf(all));
    ui::LookupSpec products = QProducts.lookupSpec();
    products.columns = {{QStringLiteral("fCode"), QStringLiteral("编码"), 90},
                        {QStringLiteral("fName"), QStringLiteral("名称"), 120},
                        {QStringLiteral("fColor"), QStringLiteral("颜色"), 60},
                        {QStringLiteral("fSpec"), QStringLiteral("规格"), 80}};
    // The product code column edits fProductID through the product list. Double-clicking that
    // column opens the product picker instead.
    grid->setLookup(QStringLiteral("sCode"), QStringLiteral("fProductID"), products);
    connect(grid, &ui::DataGrid::lookupDoubleClicked, this, [this](const QString& column) {
        if (column.compare(QLatin1String("sCode"), Qt::CaseInsensitive) == 0) pickProduct();
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar);
    layout->addWidget(top);
    layout->addWidget(grid, 1);

    // Any state, row or current-row change in QRows reruns updateActions, so the enabled actions
    // follow the data.
    auto follow = [this] { updateActions(); };
    for (auto signal : {&RecordSet::stateChanged, &RecordSet::reset}) connect(&QRows, signal, this, follow);
    for (auto signal : {&RecordSet::rowInserted, &RecordSet::rowRemoved, &RecordSet::currentChanged})
        connect(&QRows, signal, this, follow);

    resize(760, 480);
}

// Called at the end of a subclass constructor, so virtual calls reach the subclass's updateActions
// and any actions it adds are already assigned. QRows opens with FID 0 and so has no rows until a
// storage is chosen.
void TfrmStorageRows::start() {
    core_->loadRights();
    ui::guarded(
        this,
        [this] {
            QStorages.open();
            QProducts.open();
            QRows.open();
        },
        QStringLiteral("连接数据表失败!"));
    LookupList::refreshOnActivate(this, {&QStorages, &QProducts});
    updateActions();
}

Connection& TfrmStorageRows::connection() const { return TdmClient::instance()->account(); }

// Null while the combo has not been built yet.
QVariant TfrmStorageRows::storage() const { return cbStorage ? cbStorage->key() : QVariant(); }

void TfrmStorageRows::setStorage(const QVariant& id) {
    // Ignored in edit mode, where the combo is also disabled, so unsaved rows are never replaced
    // by another storage's rows.
    if (editMode_) return;
    // The combo is set only when it differs, so a call that came from its own keyChosen does not
    // set it again.
    if (cbStorage->key() != id) cbStorage->setKey(id);
    ui::WaitCursor wait;
    ui::guarded(this, [&] {
        // A blank key reads with FID 0, which gives no rows.
        QRows.setParam(QStringLiteral("FID"), blank(id) ? 0 : id.toInt());
        QRows.requery();
    });
    updateActions();
}

// There are changes when the current row is modified, the batch holds unwritten updates, or a new
// row is still being inserted.
bool TfrmStorageRows::hasChanges() const { return QRows.isModified() || QRows.hasPendingUpdates() || QRows.state() == RecordSet::Insert; }

void TfrmStorageRows::updateActions() {
    // 编辑 and 打印 are always enabled, and the editing actions only in edit mode. Outside edit mode
    // the grid is read-only and the storage can be changed.
    core_->enable(acModify, true);
    acModify->setChecked(editMode_);
    for (QAction* a : {acNew, acDelete, acSave, acCancel}) core_->enable(a, editMode_);
    core_->enable(acPrint, true);
    core_->updateNavigation();
    cbStorage->setEnabled(!editMode_);
    grid->setReadOnly(!editMode_);
}

// Triggering the checkable action has already flipped its check mark, so every path ends in
// updateActions to set it back from editMode_.
bool TfrmStorageRows::acModifyExecute() {
    if (!editMode_) {
        editMode_ = true;
        updateActions();
        return true;
    }
    // rows not saved yet are not left behind unseen
    if (grid->isCellEditing() && !grid->commitEditor()) {
        updateActions();
        return false;
    }
    // Yes saves, and stays in edit mode if saving fails. No drops the current edit and every
    // unwritten change. Cancel keeps edit mode.
    if (hasChanges()) {
        switch (msg::yesNoCancel(this, QStringLiteral("是否保存当前的修改？"))) {
            case msg::Answer::Yes:
                if (!acSaveExecute()) {
                    updateActions();
                    return false;
                }
                break;
            case msg::Answer::No:
                ui::guarded(this, [this] {
                    if (QRows.isEditing()) QRows.cancel();
                    QRows.cancelUpdates();
                });
                break;
            default: updateActions(); return false;
        }
    }
    editMode_ = false;
    updateActions();
    return true;
}

// The new row starts in the first column with focus in the grid. This fails outside edit mode, or
// when the append is refused, as with no storage chosen.
bool TfrmStorageRows::acNewExecute() {
    if (!editMode_) return false;
    if (!ui::guarded(this, [this] { QRows.append(); })) return false;
    grid->setCurrentColumn(0);
    grid->setFocus();
    return true;
}

bool TfrmStorageRows::acDeleteExecute() {
    if (!editMode_ || QRows.isEmpty()) return false;
    return ui::guarded(this, [this] { QRows.remove(); });
}

// A cell still being typed is committed first. core_->save runs check, which posts a row being
// edited, then write, and shows saveFailed's text on a database error. Only on success are the
// cached updates accepted; edit mode stays on.
bool TfrmStorageRows::acSaveExecute() {
    if (!editMode_) return false;
    if (grid->isCellEditing() && !grid->commitEditor()) return false;
    SaveSteps steps;
    steps.check = [this] { QRows.checkBrowseMode(); };
    steps.write = [this] { writeRows(); };
    steps.failureText = saveFailed;
    if (!core_->save(connection(), steps)) return false;
    QRows.commitUpdates();
    updateActions();
    return true;
}

bool TfrmStorageRows::acCancelExecute() {
    if (!editMode_) return false;
    // After confirmation, a row being edited is cancelled before the cached updates are dropped,
    // so no unsaved change remains.
    if (!msg::warningOkCancel(this, QStringLiteral("您确定要取消修改吗?"))) return false;
    const bool ok = ui::guarded(this, [this] {
        if (QRows.isEditing()) QRows.cancel();
        QRows.cancelUpdates();
    });
    updateActions();
    return ok;
}

// Works only in edit mode; an id of 0 or below means nothing was picked. The product goes on the
// current row, which is opened for edit, or on a new row when there are none, replacing any
// product the row had.
void TfrmStorageRows::pickProduct() {
    if (!editMode_) return;
    const int id = pick(Picker::Product, this);
    if (id <= 0) return;
    ui::guarded(this, [&] {
        QProducts.ensureKey(id);  // a product made since the list was read
        if (QRows.isEmpty())
            QRows.append();
        else if (!QRows.isEditing())
            QRows.edit();
        QRows.setValue(QStringLiteral("fProductID"), id);
    });
}

bool TfrmStorageRows::closeQuery() {
    // Outside edit mode, closing needs no question. Yes closes only if the save succeeds, No
    // discards the changes and closes, and Cancel keeps the window open.
    if (!editMode_) return true;
    if (grid->isCellEditing()) grid->commitEditor();
    switch (msg::yesNoCancel(this, QStringLiteral("编辑状态中，是否存盘退出！"))) {
        case msg::Answer::Yes: return acSaveExecute();
        case msg::Answer::No:
            ui::guarded(this, [this] {
                if (QRows.isEditing()) QRows.cancel();
                QRows.cancelUpdates();
            });
            return true;
        default: return false;
    }
}

bool TfrmStorageRows::allowClose() {
    // closeAllowed_ remembers an answer already given, so one close does not ask twice. Both
    // callers reset it afterwards, so the next close asks again.
    if (closeAllowed_) return true;
    if (!closeQuery()) return false;
    closeAllowed_ = true;
    return true;
}

void TfrmStorageRows::closeEvent(QCloseEvent* event) {
    if (!allowClose()) {
        event->ignore();
        return;
    }
    TfrmBase::closeEvent(event);  // runs reject(): the question is not asked twice
    closeAllowed_ = false;
}

void TfrmStorageRows::reject() {
    if (!allowClose()) return;
    TfrmBase::reject();
    closeAllowed_ = false;
}

// ----------------------------------------------------------------------------------------

TfrmStorageGather::TfrmStorageGather(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmStorageRows(owner, actionName, moduleId, QStringLiteral("盘点数据录入"), QStringLiteral("tStorageFact"),
                      {FieldDecl(QStringLiteral("fQty"), QStringLiteral("盘点数量")).type(FieldType::Decimal)
                           .minimum(0).format(QStringLiteral("0.00")).grid(80),
                       FieldDecl(QStringLiteral("fDate"), QStringLiteral("录入时间")).type(FieldType::DateTime)
                           .format(QStringLiteral("yyyy-mm-dd hh:nn:ss")).grid(130),
                       FieldDecl(QStringLiteral("fUser"), QStringLiteral("录入人")).grid(70, {}, true)}) {
    start();
}

void TfrmStorageGather::newRow(RecordSet& rs) {
    const QDateTime now = QDateTime::currentDateTime();
    // Drops the milliseconds so the time is in whole seconds: 10:15:30.742 becomes 10:15:30.000.
    rs.setValue(QStringLiteral("fDate"), now.addMSecs(-now.time().msec()));
    // The user is taken from the current session.
    rs.setValue(QStringLiteral("fUser"), session().userName);
}

// ----------------------------------------------------------------------------------------

TfrmStorageAccFact::TfrmStorageAccFact(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmStorageRows(
          owner, actionName, moduleId, QStringLiteral("盘点帐实对照"), QStringLiteral("tStorageAccount"),
          {FieldDecl(QStringLiteral("fAccountQty"), QStringLiteral("帐存数量")).type(FieldType::Decimal)
               .format(QStringLiteral("0.00")).grid(80, {}, true),
           FieldDecl(QStringLiteral("fFactQty"), QStringLiteral("实存数量")).type(FieldType::Decimal)
               .minimum(0).format(QStringLiteral("0.00")).grid(80),
           FieldDecl(QStringLiteral("rAdjustQty"), QStringLiteral("盈亏数量")).format(QStringLiteral("0.00"))
               .grid(80, {}, true),
           FieldDecl(QStringLiteral("fDate"), QStringLiteral("冻结时间")).type(FieldType::DateTime)
               .format(QStringLiteral("yyyy-mm-dd")).grid(90),
           FieldDecl(QStringLiteral("fPrePrice")).type(FieldType::Decimal).hidden()},
          {{QStringLiteral("acImport"), QStringLiteral("提取盘点实存数"), {}, {}, QStyle::SP_ArrowDown, true, Right::None, true},
           {QStringLiteral("acClear"), QStringLiteral("清空实存数"), {}, {}, QStyle::SP_DialogResetButton}}) {
    // Both actions are fetched before start(), because the updateActions override enables them.
    acImport = core()->action(QStringLiteral("acImport"));
    acClear = core()->action(QStringLiteral("acClear"));
    core()->onTriggered(QStringLiteral("acImport"), [this] { acImportExecute(); });
    core()->onTriggered(QStringLiteral("acClear"), [this] { acClearExecute(); });
    // rAdjustQty is counted minus book quantity. For example, a book quantity of 10 and a count of
    // 8 give -2.
    QRows.onCalcFields.add([](data::CalcRow& row) {
        row.set(QStringLiteral("rAdjustQty"),
                row.value(QStringLiteral("fFactQty")).toDouble() - row.value(QStringLiteral("fAccountQty")).toDouble());
    });
    start();
}

void TfrmStorageAccFact::newRow(RecordSet& rs) {
    const QDateTime now = QDateTime::currentDateTime();
    rs.setValue(QStringLiteral("fDate"), now.addMSecs(-now.time().msec()));
    // New rows start with zero book and counted quantities, so their difference is 0.
    rs.setValue(QStringLiteral("fAccountQty"), 0);
    rs.setValue(QStringLiteral("fFactQty"), 0);
}

void TfrmStorageAccFact::updateActions() {
    // The base rule runs first; the two extra actions then follow edit mode.
    TfrmStorageRows::updateActions();
    core()->enable(acImport, editMode());
    core()->enable(acClear, editMode());
}

// Needs edit mode and a chosen storage, then a confirmation and a committed cell editor. In one
// transaction, the row being edited is posted, the pending rows are written, and pGetStorageFact
// runs for the storage.
bool TfrmStorageAccFact::acImportExecute() {
    if (!editMode()) return false;
    const QVariant depot = storage();
    if (blank(depot)) {
        msg::error(this, QStringLiteral("请先选择盘点的仓库"));
        return false;
    }
    if (!msg::warningOkCancel(this, QStringLiteral("确定要提取盘点实存数吗？"))) return false;
    if (grid->isCellEditing() && !grid->commitEditor()) return false;
    ui::WaitCursor wait;
    try {
        QRows.checkBrowseMode();
        Transaction t(connection());
        writeRows();
        ProcCall p(connection(), QStringLiteral("pGetStorageFact"));
        p.param(QStringLiteral("@RETURN_VALUE"), QMetaType::Int, ProcCall::ReturnValue)
            .param(QStringLiteral("@DepotID"), QMetaType::Int, ProcCall::In, depot.toInt());
        p.exec();
        t.commit();
    } catch (const data::Abort&) {
        return false;
    } catch (const DbError& e) {
        wait.restore();
        msg::error(this, e.message());
        return false;
    }
    // Only after the commit are the cached updates accepted and the rows reread, so the fetched
    // counts show.
    QRows.commitUpdates();
    ui::guarded(this, [this] { QRows.requery(); });
    updateActions();
    return true;
}

bool TfrmStorageAccFact::acClearExecute() {
    if (!editMode()) return false;
    if (!msg::warningOkCancel(this, QStringLiteral("确定要将实存数清零吗？"))) return false;
    // The loop runs with controls disabled. enableControls follows whether or not the loop
    // succeeded, because guarded returns its result.
    QRows.disableControls();
    const bool ok = ui::guarded(this, [this] {
        QRows.checkBrowseMode();
        // Each row is opened, set to 0 and posted, so the zeros join the cached batch and are
        // written only by 保存. The cursor ends on the first row.
        for (int row = 0; row < QRows.recordCount(); ++row) {
            QRows.moveTo(row);
            QRows.edit();
            QRows.setValue(QStringLiteral("fFactQty"), 0);
            QRows.post();
        }
        QRows.first();
    });
    QRows.enableControls();
    updateActions();
    return ok;
}

}  // namespace tessor::client
