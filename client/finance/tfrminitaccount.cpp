/*
 * Lets the opening balance and opening deposit of every partner be typed in a grid and posted
 * straight to the partner table. The window also shows a computed difference column and footer
 * sums. The constructor reads readOnly_ from the session once, declares QAccount's fields, blocks
 * inserts and deletes, and builds the toolbar through a RecordCore. It connects the record set's
 * signals to updateActions, so Save and Cancel are enabled only while a row is being edited.
 * Saving always goes through acSaveExecute, which closing and Escape also call: a pending edit is
 * either posted or the window stays open.
 */
#include "client/finance/tfrminitaccount.h"

#include <QAction>
#include <QCloseEvent>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include "client/frameworks/fielddecl.h"
#include "client/session/session.h"
#include "client/session/tdmclient.h"
#include "widgets/datagrid.h"
#include "widgets/dataguard.h"
#include "widgets/sumfooter.h"

namespace tessor::client {

using data::FieldType;
using data::RecordSet;

TfrmInitAccount::TfrmInitAccount(QWidget* owner, const QString& actionName, int moduleId, PartnerKind kind,
                                 const QString& caption)
    : TfrmBase(owner, actionName, moduleId), QAccount(&TdmClient::instance()->account()), kind_(kind) {
    const PartnerTexts& t = partnerTexts(kind);
    const bool customer = kind == PartnerKind::Customer;
    setWindowTitle(caption);
    // decided once: a book put into effect meanwhile is refused by the database
    readOnly_ = session().accountInEffect;

    QAccount.setObjectName(QStringLiteral("QAccount"));
    // Rows are read in fCode order and written back to the partner table itself, keyed by fID.
    // fCode and fName are read-only, so only the two opening amounts can change.
    QAccount.setSql(QStringLiteral("select fID,fCode,fName,fOriginSum,fRemain from %1 Order by fCode").arg(t.partnerTable));
    QAccount.setUpdateTable(t.partnerTable);
    const QString money = QStringLiteral("0.00");
    const QList<FieldDecl> fields{
        FieldDecl(QStringLiteral("fID")).type(FieldType::Integer).key(),
        FieldDecl(QStringLiteral("fCode"), customer ? QStringLiteral("客户代码") : QStringLiteral("供应商代码"))
            .readOnly().grid(100),
        FieldDecl(QStringLiteral("fName"), QStringLiteral("名称")).readOnly().grid(200),
        FieldDecl(QStringLiteral("fOriginSum"), customer ? QStringLiteral("期初应收款") : QStringLiteral("期初应付款"))
            .type(FieldType::Decimal).format(money).readOnly(readOnly_).grid(110),
        FieldDecl(QStringLiteral("fRemain"), customer ? QStringLiteral("期初定金") : QStringLiteral("期初可用订金"))
            .type(FieldType::Decimal).format(money).readOnly(readOnly_).grid(110),
        FieldDecl(QStringLiteral("rCalcSum"), t.balance).format(money).grid(110, {}, true)};
    // rCalcSum is fOriginSum minus fRemain on each row. For example, an opening 1000.00 with a
    // 200.00 deposit shows 800.00.
    QAccount.calculatedField(QStringLiteral("rCalcSum"), FieldType::Float);
    for (const FieldDecl& f : fields) f.declareIn(QAccount);
    QAccount.onCalcFields = [](data::CalcRow& row) {
        row.set(QStringLiteral("rCalcSum"),
                row.value(QStringLiteral("fOriginSum")).toDouble() - row.value(QStringLiteral("fRemain")).toDouble());
    };
    // rows are neither added nor deleted here
    QAccount.beforeInsert = [](RecordSet&) { throw data::Abort{}; };
    QAccount.beforeDelete = [](RecordSet&) { throw data::Abort{}; };

    core_ = new RecordCore(this);
    using S = QStyle;
    const Right none = Right::None;
    auto key = [](auto k) { return QKeySequence(k); };
    ToolBar = core_->buildActions({
        {QStringLiteral("acFirst"), QStringLiteral("首条"), {}, key(Qt::Key_F2), S::SP_MediaSkipBackward},
        {QStringLiteral("acPrior"), QStringLiteral("上条"), {}, key(Qt::Key_F3), S::SP_MediaSeekBackward},
        {QStringLiteral("acNext"), QStringLiteral("下条"), {}, key(Qt::Key_F4), S::SP_MediaSeekForward},
        {QStringLiteral("acLast"), QStringLiteral("末条"), {}, key(Qt::Key_F5), S::SP_MediaSkipForward},
        {QStringLiteral("acSave"), QStringLiteral("保存"), {}, key(Qt::CTRL | Qt::Key_S), S::SP_DialogSaveButton, true, none, true},
        {QStringLiteral("acCancel"), QStringLiteral("取消"), {}, key(Qt::CTRL | Qt::Key_Backspace), S::SP_BrowserStop},
        {QStringLiteral("acPrint"), QStringLiteral("打印"), {}, key(Qt::CTRL | Qt::Key_P), S::SP_FileDialogContentsView, false},
        {QStringLiteral("acExit"), QStringLiteral("关闭"), {}, key(Qt::CTRL | Qt::Key_Q), S::SP_DialogCloseButton, true, none, true},
    });
    // The actions are fetched by the same names passed to buildActions, so a name changed in one
    // list must change in the other as well.
    for (auto [slot, name] : {std::pair{&acFirst, "acFirst"}, {&acPrior, "acPrior"}, {&acNext, "acNext"},
                              {&acLast, "acLast"}, {&acSave, "acSave"}, {&acCancel, "acCancel"},
                              {&acPrint, "acPrint"}, {&acExit, "acExit"}})
        *slot = core_->action(QString::fromLatin1(name));
    acPrint->setVisible(false);  // no printed form
    core_->loadRights();
    // moving to another row posts a pending edit, as any edited row set does
    core_->navigate([this] { return &QAccount; });
    // Save and Cancel go through the member functions. The toolbar, closing and Escape then share
    // one save path.
    core_->onTriggered(QStringLiteral("acSave"), [this] { acSaveExecute(); });
    core_->onTriggered(QStringLiteral("acCancel"), [this] { acCancelExecute(); });
    core_->onTriggered(QStringLiteral("acExit"), [this] { close(); });

    grid = new ui::DataGrid(&QAccount, this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setColumns(gridColumnsOf(fields));
    grid->setAutoEdit(true);
    // Besides the two field declarations, the grid itself follows readOnly_. Once the book is in
    // effect, no cell can be edited.
    grid->setReadOnly(readOnly_);
    footer = new ui::SumFooter(grid, this);
    footer->setObjectName(QStringLiteral("footer"));
    footer->setCaption(QStringLiteral("合计："));
    for (const char* f : {"fOriginSum", "fRemain", "rCalcSum"}) footer->addSum(QString::fromLatin1(f), money);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar);
    layout->addWidget(grid, 1);
    layout->addWidget(footer);
    resize(700, 480);

    auto follow = [this] { updateActions(); };
    // Edit start and end come through stateChanged, a reopen through reset, and row moves through
    // currentChanged. Each one refreshes the navigation and the Save and Cancel enabling.
    for (auto signal : {&RecordSet::stateChanged, &RecordSet::reset}) connect(&QAccount, signal, this, follow);
    connect(&QAccount, &RecordSet::currentChanged, this, follow);
    // A failed open is reported with the given text. The constructor carries on either way.
    ui::guarded(this, [this] { QAccount.open(); }, QStringLiteral("连接数据表失败!"));
    updateActions();
}

void TfrmInitAccount::updateActions() {
    core_->updateNavigation();
    // Save and Cancel are enabled only while QAccount is editing.
    const bool editing = QAccount.isEditing();
    core_->enable(acSave, editing);
    core_->enable(acCancel, editing);
}

// An open cell editor is committed first, because its value is not yet in the row. If the editor
// refuses the value, nothing is posted and false is returned. With no edit pending the result is
// true. Otherwise the result is whether the post succeeded.
bool TfrmInitAccount::acSaveExecute() {
    if (grid->isCellEditing() && !grid->commitEditor()) return false;
    if (!QAccount.isEditing()) return true;
    // the database's text as it is; the row stays editing with what was typed
    const bool ok = ui::guarded(this, [this] { QAccount.post(); });
    updateActions();
    return ok;
}

void TfrmInitAccount::acCancelExecute() {
    // The editor is committed first, so that cancel drops the typed cell together with the rest of
    // the row's edit. commitEditor's result does not matter here.
    if (grid->isCellEditing()) grid->commitEditor();
    ui::guarded(this, [this] { QAccount.cancel(); });
    updateActions();
}

void TfrmInitAccount::closeEvent(QCloseEvent* event) {
    // a typed balance is not dropped by closing: it is posted as moving on would
    if (!acSaveExecute()) {
        event->ignore();
        return;
    }
    TfrmBase::closeEvent(event);
}

void TfrmInitAccount::reject() {
    // Escape closes only when the pending edit posts, or when there is none.
    if (acSaveExecute()) TfrmBase::reject();
}

// The subclasses pass only the kind and the window caption.
TfrmInitAccountC::TfrmInitAccountC(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmInitAccount(owner, actionName, moduleId, PartnerKind::Customer, QStringLiteral("客户期初余额设置")) {}

TfrmInitAccountP::TfrmInitAccountP(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmInitAccount(owner, actionName, moduleId, PartnerKind::Provider, QStringLiteral("供应商期初余额设置")) {}

}  // namespace tessor::client
