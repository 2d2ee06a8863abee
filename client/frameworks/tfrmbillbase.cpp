/*
 * Runs the window shared by every kind of bill. It holds a header record set, QMaster, with one or
 * more cached line lists that follow it, a tool bar of actions, and the bill's life cycle: new,
 * edit, save, cancel, delete, confirm, counteract or void, start, complete, finish, find, print
 * and import. The constructor reads a BillDecl and, in order, sets up tables, paging, the opening
 * filter, fields, actions and layout; start() must come after it to load rights and open the data.
 * While a bill is edited its lists are detached; acSaveExecute writes the header and then the
 * lines through the core's save steps and attaches them again. Stamps go through stamp(), which
 * runs one transaction and retries it on lock failures; refresh() recomputes actions and labels,
 * and RefreshHold holds it back during changes of several steps.
 */
#include "client/frameworks/tfrmbillbase.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QGridLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QSplitter>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include "client/frameworks/pickers.h"
#include "client/frameworks/tfrmimportbase.h"
#include "client/frameworks/values.h"
#include "client/session/tdmclient.h"
#include "database/proccall.h"
#include "report/preview.h"
#include "report/report.h"
#include "widgets/datagrid.h"
#include "widgets/dataguard.h"
#include "widgets/fieldlinks.h"
#include "widgets/msgbox.h"
#include "widgets/sumfooter.h"
#include "widgets/waitcursor.h"

namespace tessor::client {

using data::FieldType;
using data::RecordSet;

namespace {

// A function-local static, so every bill window shares one hook and it exists on first use; while
// it is empty, acPrintExecute falls back to report::preview.
TfrmBillBase::PrintHook& printHook() {
    static TfrmBillBase::PrintHook hook;
    return hook;
}

// The header is one row: the row number the record set adds to its errors says nothing.
void applyHeader(RecordSet& master) {
    // A WriteConflict is rethrown with only its deleted flag. Other database errors are rethrown
    // with the same sqlState, so transient() in stamp() still recognises a lock failure after the
    // text is trimmed.
    try {
        master.applyUpdates();
    } catch (const data::WriteConflict& e) {
        throw data::WriteConflict(e.deleted());  // one header: no row to name
    } catch (const DbError& e) {
        // Matches only a full-width parenthesised row mention at the very end of the message,
        // either a row number or a deleted-row note, and removes it. The expression is static, so
        // it is compiled once.
        static const QRegularExpression row(QStringLiteral("（(第 \\d+ 行|已删除的行)）$"));
        throw DbError(QString(e.message()).remove(row), e.sqlState());
    }
}


// The actions applyVariant hides in every variant other than Entry.
const QStringList kEditing{QStringLiteral("acNew"),    QStringLiteral("acModify"), QStringLiteral("acDelete"),
                           QStringLiteral("acSave"),   QStringLiteral("acCancel"), QStringLiteral("acAddLine"),
                           QStringLiteral("acDelLine")};

}  // namespace

// Replaces the hook for all bill windows at once; passing an empty hook brings back the preview.
void TfrmBillBase::setPrintHook(PrintHook hook) { printHook() = std::move(hook); }

TfrmBillBase::TfrmBillBase(QWidget* owner, const QString& actionName, int moduleId, const BillDecl& decl,
                           BillVariant variant)
    : TfrmBase(owner, actionName, moduleId),
      QMaster(&TdmClient::instance()->account()),
      QDetail(&TdmClient::instance()->account()),
      QProducts(Lookup::Products, &TdmClient::instance()->account()),
      decl_(decl),
      variant_(variant) {
    // A placeholder title; setBillCaption() replaces it.
    setWindowTitle(QStringLiteral("所有单据管理的基类"));
    BillType = decl.billType;

    QMaster.setUpdateTable(decl.masterTable);
    QMaster.setCachedUpdates(true);  // written by acSaveExecute() together with the lines
    // bills pile up for years: every variant reads them a page at a time
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    // Paging is set only when orderBy is a single plain column name, and fID is added as a second
    // key unless it is already the key. For example, "fDate" pages on "fDate;fID" and "fID" stays
    // "fID", while "fDate desc" fails the pattern and leaves paging off.
    if (plain.match(decl.orderBy).hasMatch())
        QMaster.setPaging(RecordSet::kPageRows, decl.orderBy.compare(QLatin1String("fID"), Qt::CaseInsensitive) == 0
                                                    ? decl.orderBy
                                                    : decl.orderBy + QStringLiteral(";fID"));
    QProducts.readOnDemand();  // the lines' products are read as the lines need them
    // each line list a cached batch following the header; none for a header-only bill
    std::vector<std::pair<RecordSet*, LineListDecl>> sets;
    // Without a line table, moreLines is ignored as well, and lists_ stays empty.
    if (!decl.lineTable.isEmpty()) {
        // The first list always uses QDetail and is never placed above the others.
        sets.push_back({&QDetail, LineListDecl{decl.lineTable, decl.lineKey, decl.priceField, decl.lineProducts, false}});
        for (const LineListDecl& more : decl.moreLines) {
            // Each extra record set is owned through a unique_ptr, so its address, kept in sets
            // and lists_, stays the same when moreSets_ grows.
            moreSets_.push_back(std::make_unique<RecordSet>(&TdmClient::instance()->account()));
            sets.push_back({moreSets_.back().get(), more});
        }
    }
    for (auto& [set, d] : sets) {
        // Each list reads the rows whose fID is the current header's fID, ordered by its key
        // column, and writes back by that key.
        set->setSql(QStringLiteral("select * from %1 where fID=:fID order by %2").arg(d.table, d.key));
        set->setUpdateTable(d.table, {d.key});
        set->setCachedUpdates(true);
        set->setMaster(&QMaster);
        // The grid and footer stay null here; buildLayout fills them in through makeList.
        lists_.push_back(LineList{set, nullptr, nullptr, d});
    }
    watchLookup(QProducts);

    // the rows each variant opens on
    const QString finish = decl.finishes ? QStringLiteral(" and fFinishFlag=0") : QString();
    const QString cancel = decl.cancelKind != CancelKind::None ? QStringLiteral(" and fCancelFlag=0") : QString();
    QString filter;
    // A bill with no confirm step behaves as Entry for the filter, and the filter is then widened
    // to every row below. Example: Review on a bill that finishes gives "fSubmitFlag=0 and
    // fFinishFlag=0"; Cancel on a bill that is cancelled and finished gives "fSubmitFlag=1 and
    // fCancelFlag=0 and fFinishFlag=0".
    if (decl.confirm == ConfirmKind::None) variant = BillVariant::Entry;  // nothing to tell apart
    switch (variant) {
        case BillVariant::Entry: filter = QStringLiteral("fSubmitFlag=0"); break;
        case BillVariant::Review: filter = QStringLiteral("fSubmitFlag=0") + finish; break;
        case BillVariant::Cancel:
        case BillVariant::Finish: filter = QStringLiteral("fSubmitFlag=1") + cancel + finish; break;
        case BillVariant::Query: filter = QStringLiteral("fSubmitFlag<>0"); break;
    }
    if (decl.confirm == ConfirmKind::None) filter = QStringLiteral("1=1");
    // Both statements end in the variant's where clause; openSql() adds the ordering, and reopen()
    // appends its search conditions straight after the clause.
    openSql_ = FindSQL = QStringLiteral("select * from %1 where %2").arg(decl.masterTable, filter);

    // The order matters: buildActions needs core_, the fields must be declared before the grids
    // show them, and applyVariant needs the actions that buildActions made.
    core_ = new RecordCore(this);
    declareFields();
    buildActions();
    buildLayout();
    applyVariant();

    // the framework's line rules come first; a bill adds its own after them
    for (LineList& l : lists_) {
        const bool products = l.decl.products;
        l.set->beforePost.add([this, products](RecordSet& rs) {
            // A line of a product list cannot be posted without a product.
            if (products && blank(rs.value(QStringLiteral("fResID"))))
                throw data::DataError(QStringLiteral("请指定产品！"));
            // A new line takes the header's fID, so it belongs to the bill being edited even
            // though the list is detached.
            if (rs.state() == RecordSet::Insert) rs.setValue(QStringLiteral("fID"), QMaster.value(QStringLiteral("fID")));
        });
        // Read here rather than earlier because buildLayout has only now put the grid into lists_.
        ui::DataGrid* grid = l.grid;
        l.set->afterInsert.add([this, grid](RecordSet&) {
            // During an import, rows are appended in bulk, so the grid's column is left where it
            // is.
            if (!Importing) grid->setCurrentColumn(0);
        });
    }

    // refresh() returns at once before start() and while updating_ is set, so these many signals
    // cost little during a held change.
    for (auto signal : {&RecordSet::stateChanged, &RecordSet::reset})
        connect(&QMaster, signal, this, &TfrmBillBase::refresh);
    connect(&QMaster, &RecordSet::currentChanged, this, &TfrmBillBase::refresh);
    connect(&QMaster, &RecordSet::fieldChanged, this, &TfrmBillBase::refresh);
    connect(&QMaster, &RecordSet::rowChanged, this, &TfrmBillBase::refresh);
    // The starting size of the window.
    resize(760, 560);
}

TfrmBillBase::~TfrmBillBase() {
    // the widgets over the record sets go first
    delete links;
    // Nulled so code that checks links later, such as RefreshHold and commitEditors, finds none.
    links = nullptr;
}

// The same account the record sets were built on, so a Transaction on it covers their writes.
Connection& TfrmBillBase::connection() const { return TdmClient::instance()->account(); }
QString TfrmBillBase::userName() const { return session().userName; }

// ----------------------------------------------------------------------------------------
// declaration

void TfrmBillBase::declareFields() {
    const QString dateFormat = QStringLiteral("yyyy-mm-dd");
    QMaster.field(QStringLiteral("fID")).type(FieldType::Integer);
    QMaster.field(QStringLiteral("fNO")).label(QStringLiteral("单号"));
    QMaster.field(QStringLiteral("fDate")).label(QStringLiteral("制单日期")).format(dateFormat);
    QMaster.field(QStringLiteral("fMaker")).label(QStringLiteral("制单人"));
    // Each group of optional header fields is declared only when the BillDecl gives the bill that
    // step; the is...() tests below never read an undeclared field.
    if (decl_.confirm != ConfirmKind::None) {
        QMaster.field(QStringLiteral("fSubmitFlag")).type(FieldType::Boolean);
        QMaster.field(QStringLiteral("fSubmitDate")).label(QStringLiteral("审核日期")).format(dateFormat);
        QMaster.field(QStringLiteral("fSubmitUser")).label(QStringLiteral("审核人"));
    }
    if (decl_.starts) {
        QMaster.field(QStringLiteral("fBeginFlag")).type(FieldType::Boolean);
        QMaster.field(QStringLiteral("fBeginDate")).format(dateFormat);
    }
    if (decl_.completes) {
        QMaster.field(QStringLiteral("fEndFlag")).type(FieldType::Boolean);
        QMaster.field(QStringLiteral("fEndDate")).format(dateFormat);
    }
    if (decl_.cancelKind != CancelKind::None) {
        QMaster.field(QStringLiteral("fCancelFlag")).type(FieldType::Boolean);
        QMaster.field(QStringLiteral("fCancelDate")).label(QStringLiteral("冲销日期")).format(dateFormat);
        QMaster.field(QStringLiteral("fCancelUser")).label(QStringLiteral("冲销人"));
    }
    // A counteracted bill also records the other bill's number, and fBeCancel tells which of the
    // two bills this one is.
    if (decl_.cancelKind == CancelKind::Counteract) {
        QMaster.field(QStringLiteral("fCancelNO"));
        QMaster.field(QStringLiteral("fBeCancel")).type(FieldType::Boolean);
    }
    if (decl_.finishes) {
        QMaster.field(QStringLiteral("fFinishFlag")).type(FieldType::Boolean);
        QMaster.field(QStringLiteral("fFinishDate")).format(dateFormat);
        QMaster.field(QStringLiteral("fFinishUser"));
    }

    // Lines get their fields only after the header's, one list at a time.
    for (LineList& l : lists_) defineLineFields(l);
}

void TfrmBillBase::defineLineFields(LineList& list) {
    RecordSet& rs = *list.set;
    const LineListDecl& d = list.decl;
    rs.field(QStringLiteral("fID")).type(FieldType::Integer).label(QStringLiteral("单号"));
    // The key column is filled by the database and not typed by the clerk.
    rs.field(d.key).dbMaintained();
    if (d.products) {
        rs.field(QStringLiteral("fResID")).type(FieldType::Integer).label(QStringLiteral("产品ID"));
        rs.field(QStringLiteral("fQty")).type(FieldType::Decimal).label(QStringLiteral("数量"));
        // Each row gives a lookup field name, the product column it shows and its label; every
        // lookup finds the product by matching fResID with QProducts' fID.
        const QString products[][3] = {{QStringLiteral("sCode"), QStringLiteral("fCode"), QStringLiteral("产品代码")},
                                       {QStringLiteral("sName"), QStringLiteral("fName"), QStringLiteral("名称")},
                                       {QStringLiteral("sColor"), QStringLiteral("fColor"), QStringLiteral("颜色")},
                                       {QStringLiteral("sSpec"), QStringLiteral("fSpec"), QStringLiteral("规格")},
                                       {QStringLiteral("sUnitsName"), QStringLiteral("fUnitsName"), QStringLiteral("单位")}};
        // The products are read on demand, so these lookups cause the reading as lines are shown.
        for (const auto& p : products)
            rs.lookupField(p[0], QStringLiteral("fResID"), &QProducts, QStringLiteral("fID"), p[1]).label(p[2]);
    }
    if (!d.priceField.isEmpty()) {
        rs.field(d.priceField).type(FieldType::Decimal).label(QStringLiteral("单价")).format(QStringLiteral("0.00"));
        rs.calculatedField(QStringLiteral("rSumPrice"), FieldType::Float)
            .label(QStringLiteral("金额"))
            .format(QStringLiteral("0.00"));
        // The price column name is copied into the lambda, so the closure does not depend on the
        // LineList it came from.
        const QString price = d.priceField;
        // Example: fQty 3 and a price of 2.5 give rSumPrice 7.5; an empty quantity gives 0.
        rs.onCalcFields.add([price](data::CalcRow& row) {
            // an empty operand counts as 0
            row.set(QStringLiteral("rSumPrice"),
                    row.value(QStringLiteral("fQty")).toDouble() * row.value(price).toDouble());
        });
    }
}

data::FieldDecl TfrmBillBase::knownProducts(RecordSet& lines) {
    // Returns the field's declaration so a bill can chain more settings onto it. Imported rows and
    // blank values skip the check; any other id that QProducts cannot find refuses the value.
    return lines.field(QStringLiteral("fResID")).validate([this](RecordSet&, const QVariant& v) {
        if (Importing || blank(v)) return;
        if (!QProducts.ensureKey(v)) throw data::DataError(QStringLiteral("无此产品！"));
    });
}

void TfrmBillBase::buildActions() {
    using S = QStyle;
    const Right none = Right::None;
    auto key = [](auto k) { return QKeySequence(k); };
    // in the tool bar's order, dividers between its groups
    ToolBar = core_->buildActions({
        {QStringLiteral("acNew"), QStringLiteral("新建"), QStringLiteral("新建单据"), key(Qt::CTRL | Qt::Key_Insert), S::SP_FileIcon, true, Right::Insert},
        {QStringLiteral("acModify"), QStringLiteral("编辑"), {}, key(Qt::CTRL | Qt::Key_E), S::SP_FileDialogDetailedView, true, Right::Edit},
        {QStringLiteral("acDelete"), QStringLiteral("删除"), QStringLiteral("删除单据"), key(Qt::CTRL | Qt::Key_Delete), S::SP_TrashIcon, true, Right::Delete},
        {QStringLiteral("acFirst"), QStringLiteral("首张"), {}, key(Qt::Key_F2), S::SP_MediaSkipBackward, true, none, true},
        {QStringLiteral("acPrior"), QStringLiteral("上张"), {}, key(Qt::Key_F3), S::SP_MediaSeekBackward},
        {QStringLiteral("acNext"), QStringLiteral("下张"), {}, key(Qt::Key_F4), S::SP_MediaSeekForward},
        {QStringLiteral("acLast"), QStringLiteral("末张"), {}, key(Qt::Key_F5), S::SP_MediaSkipForward},
        {QStringLiteral("acConfirm"), QStringLiteral("审核"), QStringLiteral("审核"), {}, S::SP_DialogApplyButton, true, Right::Confirm, true},
        {QStringLiteral("acCounteract"), QStringLiteral("冲销"), {}, {}, S::SP_DialogCancelButton, true, Right::Cancel},
        {QStringLiteral("acBegin"), QStringLiteral("启动"), {}, {}, S::SP_MediaPlay, true, Right::Start},
        {QStringLiteral("acEnd"), QStringLiteral("完成"), {}, {}, S::SP_MediaStop, true, Right::Finish},
        {QStringLiteral("acFinish"), QStringLiteral("结单"), {}, {}, S::SP_DialogYesButton, true, Right::Finish},
        {QStringLiteral("acImport"), QStringLiteral("引入"), {}, key(Qt::CTRL | Qt::ALT | Qt::Key_I), S::SP_ArrowDown, true, Right::Insert, true},
        {QStringLiteral("acAddLine"), QStringLiteral("增加"), QStringLiteral("增加明细"), key(Qt::CTRL | Qt::Key_I), S::SP_FileDialogNewFolder},
        {QStringLiteral("acDelLine"), QStringLiteral("删除"), QStringLiteral("删除明细"), key(Qt::CTRL | Qt::Key_D), S::SP_DialogDiscardButton},
        {QStringLiteral("acSave"), QStringLiteral("保存"), {}, key(Qt::CTRL | Qt::Key_S), S::SP_DialogSaveButton, true, none, true},
        {QStringLiteral("acCancel"), QStringLiteral("取消"), {}, key(Qt::CTRL | Qt::Key_Backspace), S::SP_BrowserStop},
        {QStringLiteral("acPrint"), QStringLiteral("打印"), {}, key(Qt::CTRL | Qt::Key_P), S::SP_FileDialogContentsView, true, Right::Print},
        {QStringLiteral("acFind"), QStringLiteral("查找"), {}, key(Qt::CTRL | Qt::Key_F), S::SP_FileDialogStart},
        {QStringLiteral("acExit"), QStringLiteral("关闭"), {}, key(Qt::CTRL | Qt::Key_Q), S::SP_DialogCloseButton, true, none, true},
    });
    // The names must match those in the table above, since each pointer is looked up by name.
    for (auto [slot, name] :
         {std::pair{&acNew, "acNew"}, {&acModify, "acModify"}, {&acDelete, "acDelete"}, {&acFirst, "acFirst"},
          {&acPrior, "acPrior"}, {&acNext, "acNext"}, {&acLast, "acLast"}, {&acConfirm, "acConfirm"},
          {&acCounteract, "acCounteract"}, {&acBegin, "acBegin"}, {&acEnd, "acEnd"}, {&acFinish, "acFinish"}, {&acImport, "acImport"},
          {&acAddLine, "acAddLine"}, {&acDelLine, "acDelLine"}, {&acSave, "acSave"}, {&acCancel, "acCancel"},
          {&acPrint, "acPrint"}, {&acFind, "acFind"}, {&acExit, "acExit"}}) {
        *slot = core_->action(QString::fromLatin1(name));
    }
    // Each right is bound to the flag of the same meaning, which LoadRights() then fills through
    // the core.
    core_->bindRight(Right::Insert, &CanInsert);
    core_->bindRight(Right::Edit, &CanEdit);
    core_->bindRight(Right::Delete, &CanDelete);
    core_->bindRight(Right::Print, &CanPrint);
    core_->bindRight(Right::Confirm, &CanConfirm);
    core_->bindRight(Right::Cancel, &CanCancel);
    core_->bindRight(Right::Start, &CanStart);
    core_->bindRight(Right::Finish, &CanFinish);

    // Wraps a member function so the core can call it; the bool that most Execute methods return
    // is discarded here.
    auto run = [this](const char* name, auto fn) {
        core_->onTriggered(QString::fromLatin1(name), [this, fn] { (this->*fn)(); });
    };
    run("acNew", &TfrmBillBase::acNewExecute);
    run("acModify", &TfrmBillBase::acModifyExecute);
    run("acDelete", &TfrmBillBase::acDeleteExecute);
    run("acSave", &TfrmBillBase::acSaveExecute);
    // From the tool bar the clerk is asked first; the close path below cancels without asking
    // again.
    core_->onTriggered(QStringLiteral("acCancel"), [this] { acCancelExecute(true); });
    run("acConfirm", &TfrmBillBase::acConfirmExecute);
    run("acCounteract", &TfrmBillBase::acCounteractExecute);
    run("acFinish", &TfrmBillBase::acFinishExecute);
    run("acBegin", &TfrmBillBase::acBeginExecute);
    run("acEnd", &TfrmBillBase::acEndExecute);
    run("acImport", &TfrmBillBase::acImportExecute);
    run("acAddLine", &TfrmBillBase::acAddLineExecute);
    run("acDelLine", &TfrmBillBase::acDelLineExecute);
    run("acPrint", &TfrmBillBase::acPrintExecute);
    run("acFind", &TfrmBillBase::acFindExecute);
    core_->onTriggered(QStringLiteral("acExit"), [this] { close(); });
    // The core navigates through the header set and is also given a test for whether it is being
    // edited.
    core_->navigate([this] { return &QMaster; }, [this] { return QMaster.isEditing(); });
    // When the window closes while the header is being edited, the core runs either a full save or
    // a cancel without a question.
    core_->setCloseQuestion([this] { return QMaster.isEditing(); }, [this] { acSaveExecute(); },
                            [this] { acCancelExecute(false); });
}

void TfrmBillBase::buildLayout() {
    pnlTop = new QWidget(this);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    auto* top = new QVBoxLayout(pnlTop);
    top->setContentsMargins(8, 4, 8, 4);
    auto* strip = new QGridLayout;
    auto makeLabel = [this](const QString& text, const QString& style) {
        auto* l = new QLabel(text, pnlTop);
        l->setStyleSheet(style);
        return l;
    };
    // The stamps' texts and colours are fixed here; dsMasterStateChange changes only which one
    // shows and, for lblCancel, its text.
    lblSubmit = makeLabel(QStringLiteral("*已审核*"), QStringLiteral("color: blue; font-weight: bold;"));
    lblCancel = makeLabel(QStringLiteral("*已冲销*"), QStringLiteral("color: red; font-weight: bold;"));
    lblFinish = makeLabel(QStringLiteral("*已完成*"), QStringLiteral("color: green; font-weight: bold;"));
    lblCancelInfo = makeLabel(QString(), QStringLiteral("color: red;"));
    lblBillCaption = makeLabel(QStringLiteral("单 据 名"),
                               QStringLiteral("color: maroon; font-weight: bold; text-decoration: underline; font-size: 20px;"));
    lblBillCaption->setAlignment(Qt::AlignCenter);
    lblNo = makeLabel(QStringLiteral("单号："), QString());
    dbtxtNo = makeLabel(QString(), QStringLiteral("color: navy; font-weight: bold; text-decoration: underline;"));
    dbtxtNo->setMinimumWidth(150);
    lblSubmit->setObjectName(QStringLiteral("lblSubmit"));
    lblCancel->setObjectName(QStringLiteral("lblCancel"));
    lblFinish->setObjectName(QStringLiteral("lblFinish"));
    lblCancelInfo->setObjectName(QStringLiteral("lblCancelInfo"));
    lblBillCaption->setObjectName(QStringLiteral("lblBillCaption"));
    dbtxtNo->setObjectName(QStringLiteral("dbtxtNo"));
    // the three stamps share one place
    for (QLabel* l : {lblSubmit, lblCancel, lblFinish}) strip->addWidget(l, 0, 0, Qt::AlignLeft);
    strip->addWidget(lblCancelInfo, 1, 0, Qt::AlignLeft);
    strip->addWidget(lblBillCaption, 0, 1, 2, 1);
    strip->addWidget(lblNo, 1, 2, Qt::AlignRight);
    strip->addWidget(dbtxtNo, 1, 3);
    strip->setColumnMinimumWidth(0, 150);
    strip->setColumnStretch(1, 1);
    top->addLayout(strip);
    // The default grid for addHeaderField() when no form is named.
    header_ = new QGridLayout;
    header_->setHorizontalSpacing(6);
    header_->setVerticalSpacing(4);
    top->addLayout(header_);
    top->addStretch();

    pnlClient = new QWidget(this);
    pnlClient->setObjectName(QStringLiteral("pnlClient"));
    auto* client = new QVBoxLayout(pnlClient);
    client->setContentsMargins(0, 0, 0, 0);
    client->setSpacing(0);
    // the first list's grid and footer exist also for a header-only bill (hidden)
    LineList first = makeList(&QDetail, LineListDecl{decl_.lineTable, decl_.lineKey, decl_.priceField, decl_.lineProducts, false},
                              pnlClient);
    wwDGDetail = first.grid;
    dxDGSumFooter = first.footer;
    wwDGDetail->setObjectName(QStringLiteral("wwDGDetail"));
    dxDGSumFooter->setObjectName(QStringLiteral("dxDGSumFooter"));
    // lists_ gets the built widgets only when there is a line table; otherwise they stay outside
    // it, hidden with pnlClient.
    if (!lists_.empty()) lists_[0] = first;
    // Moves a list's grid and footer into a panel of their own, so each can sit in the splitter.
    auto panelOf = [this](const LineList& l) {
        auto* panel = new QWidget(pnlClient);
        auto* v = new QVBoxLayout(panel);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(0);
        l.grid->setParent(panel);
        l.footer->setParent(panel);
        v->addWidget(l.grid, 1);
        v->addWidget(l.footer);
        return panel;
    };
    // With one list or none, the grid and footer go straight into the client panel without a
    // splitter.
    if (lists_.size() <= 1) {
        client->addWidget(wwDGDetail, 1);
        client->addWidget(dxDGSumFooter);
    } else {
        // several lists: one above the other, a splitter between them
        auto* split = new QSplitter(Qt::Vertical, pnlClient);
        split->setObjectName(QStringLiteral("SplitterLines"));
        // The first list was made above; this builds grids for the extra lists, named with their
        // index.
        for (size_t i = 1; i < lists_.size(); ++i) {
            LineList made = makeList(lists_[i].set, lists_[i].decl, pnlClient);
            made.grid->setObjectName(QStringLiteral("wwDGLines%1").arg(i));
            made.footer->setObjectName(QStringLiteral("dxDGSumFooter%1").arg(i));
            lists_[i] = made;
        }
        // The order is: lists marked aboveFirst, then the first list, then the rest in declared
        // order. This is the same order eachList uses for writing.
        for (const LineList& l : lists_)
            if (l.decl.aboveFirst) split->addWidget(panelOf(l));
        split->addWidget(panelOf(lists_[0]));
        for (size_t i = 1; i < lists_.size(); ++i)
            if (!lists_[i].decl.aboveFirst) split->addWidget(panelOf(lists_[i]));
        split->setChildrenCollapsible(false);
        client->addWidget(split, 1);
    }
    // A header-only bill hides its line area.
    pnlClient->setVisible(!lists_.empty());

    SplitterCenter = new QSplitter(Qt::Vertical, this);
    SplitterCenter->setObjectName(QStringLiteral("SplitterCenter"));
    SplitterCenter->addWidget(pnlTop);
    SplitterCenter->addWidget(pnlClient);
    SplitterCenter->setStretchFactor(1, 1);
    SplitterCenter->setChildrenCollapsible(false);

    pnlBottom = new QWidget(this);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    auto* sign = new QGridLayout(pnlBottom);
    sign->setContentsMargins(8, 2, 8, 2);
    // Binds labels to header fields, so they follow the current row; the destructor deletes it
    // first.
    links = new ui::FieldLinks(&QMaster, this);
    links->link(dbtxtNo, QStringLiteral("fNO"));
    // Puts a caption and its value in a pair of columns: for example, col 2 uses grid columns 4
    // and 5. Only the value label is bound.
    auto pair = [&](int row, int col, const QString& caption, const QString& field) {
        auto* c = new QLabel(caption, pnlBottom);
        auto* v = new QLabel(pnlBottom);
        v->setMinimumWidth(90);
        sign->addWidget(c, row, col * 2);
        sign->addWidget(v, row, col * 2 + 1);
        links->link(v, field);
        return qMakePair(c, v);
    };
    pair(0, 0, QStringLiteral("制 单 人："), QStringLiteral("fMaker"));
    pair(1, 0, QStringLiteral("制单日期："), QStringLiteral("fDate"));
    if (decl_.confirm != ConfirmKind::None)
        signSubmit_ << pair(0, 1, QStringLiteral("审 核 人："), QStringLiteral("fSubmitUser"))
                    << pair(1, 1, QStringLiteral("审核日期："), QStringLiteral("fSubmitDate"));
    if (decl_.cancelKind != CancelKind::None)
        signCancel_ << pair(0, 2, QStringLiteral("冲 销 人："), QStringLiteral("fCancelUser"))
                    << pair(1, 2, QStringLiteral("冲销日期："), QStringLiteral("fCancelDate"));
    // Columns 1, 3 and 5, which hold the values, take the spare width.
    for (int c = 1; c < 6; c += 2) sign->setColumnStretch(c, 1);

    // From top to bottom: tool bar, splitter with the header and the lines, and the signature
    // strip.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar);
    layout->addWidget(SplitterCenter, 1);
    layout->addWidget(pnlBottom);
}

TfrmBillBase::LineList TfrmBillBase::makeList(RecordSet* set, const LineListDecl& d, QWidget* parent) {
    LineList l{set, new ui::DataGrid(set, parent), nullptr, d};
    l.grid->setAutoEdit(true);
    // The grid is tied to QMaster as well as to its own lines.
    l.grid->setEditGate(&QMaster);
    l.grid->setAllowInsert(true);
    l.footer = new ui::SumFooter(l.grid, parent);
    l.footer->setCaption(QStringLiteral("合计："), true);
    // A product list sums quantity, and a priced list also sums the amount.
    if (d.products) l.footer->addSum(QStringLiteral("fQty"));
    if (!d.priceField.isEmpty()) l.footer->addSum(QStringLiteral("rSumPrice"), QStringLiteral("0.00"));
    ui::DataGrid* grid = l.grid;
    connect(grid, &ui::DataGrid::lookupDoubleClicked, this, [this, grid](const QString& column) {
        // Only a double click on the product code column opens the product picker.
        if (column.compare(QLatin1String("sCode"), Qt::CaseInsensitive) != 0) return;
        // Focus is moved first because pickProduct() chooses the list through focusedLines().
        grid->setFocus();  // the product goes into this grid's line
        pickProduct();
    });
    return l;
}

// Returns the index of the list whose grid holds focus, or holds the focused widget inside it.
// Otherwise it falls back to decl_.linesWithoutFocus when that is a valid index, and else to -1.
// Example: with two lists and focus in a header editor, a value of 0 gives 0, while -1 or 5 gives
// -1.
int TfrmBillBase::focusedLines() const {
    const QWidget* f = focusWidget();
    for (size_t i = 0; i < lists_.size(); ++i)
        if (f && (f == lists_[i].grid || lists_[i].grid->isAncestorOf(f))) return int(i);
    const int d = decl_.linesWithoutFocus;
    return d >= 0 && d < lineListCount() ? d : -1;
}

void TfrmBillBase::eachList(const std::function<void(RecordSet&)>& f, bool writeOrder) {
    if (!writeOrder) {
        for (LineList& l : lists_) f(*l.set);
        return;
    }
    // For writing, the lists marked aboveFirst go first; the first list, never marked so, comes in
    // the second pass with the rest.
    for (LineList& l : lists_)
        if (l.decl.aboveFirst) f(*l.set);
    for (LineList& l : lists_)
        if (!l.decl.aboveFirst) f(*l.set);
}

void TfrmBillBase::applyVariant() {
    // These four are hidden in every variant; only the Finish variant shows begin, end and finish
    // again below, as the declaration allows.
    showActions({QStringLiteral("acImport"), QStringLiteral("acBegin"), QStringLiteral("acEnd"),
                 QStringLiteral("acFinish")},
                false);
    // Only the Entry variant creates, edits or deletes bills.
    if (variant_ != BillVariant::Entry) showActions(kEditing, false);
    if (!hasLines()) showActions({QStringLiteral("acAddLine"), QStringLiteral("acDelLine")}, false);
    // Confirming belongs to the Entry, Review and Query variants and only to bills that have the
    // step.
    if (variant_ == BillVariant::Cancel || variant_ == BillVariant::Finish || decl_.confirm == ConfirmKind::None)
        acConfirm->setVisible(false);
    if (variant_ == BillVariant::Finish) {
        acFinish->setVisible(decl_.finishes);
        acBegin->setVisible(decl_.starts);
        acEnd->setVisible(decl_.completes);
    }
    if (decl_.cancelKind == CancelKind::None) acCounteract->setVisible(false);
    // A void-type bill's Cancel variant labels the action as voiding.
    if (decl_.cancelKind == CancelKind::Void && variant_ == BillVariant::Cancel) {
        acCounteract->setText(QStringLiteral("作废"));
        acCounteract->setToolTip(QStringLiteral("作废"));
    }
}

void TfrmBillBase::showActions(const QStringList& names, bool visible) {
    // Names with no action are skipped.
    for (const QString& n : names)
        if (QAction* a = core_->action(n)) a->setVisible(visible);
}

// Builds a new footer instead of changing the old one, and puts it in the old one's place in the
// holder's layout, keeping its name. List 0 always uses the widgets of wwDGDetail and
// dxDGSumFooter.
void TfrmBillBase::setFooterSums(const QList<QPair<QString, QString>>& sums, int list) {
    ui::DataGrid* grid = list == 0 ? wwDGDetail : lists_[size_t(list)].grid;
    ui::SumFooter* old = list == 0 ? dxDGSumFooter : lists_[size_t(list)].footer;
    QWidget* holder = old->parentWidget();
    auto* footer = new ui::SumFooter(grid, holder);
    footer->setObjectName(old->objectName());
    footer->setCaption(QStringLiteral("合计："), true);
    for (const auto& [field, format] : sums) footer->addSum(field, format);
    holder->layout()->replaceWidget(old, footer);
    delete old;
    if (list == 0) dxDGSumFooter = footer;
    // lists_ is updated only when it has entries; a header-only bill keeps just dxDGSumFooter.
    if (!lists_.empty()) lists_[size_t(list)].footer = footer;
}

// Kept in the order given; runChecks() stops at the first blank field and shows its message.
void TfrmBillBase::require(const QString& field, const QString& message) { required_.append({field, message}); }

void TfrmBillBase::setMasterSql(const QString& openSql, const QString& findSql) {
    // openSql_ is used once by start(); FindSQL is the base that every search appends to.
    openSql_ = openSql;
    FindSQL = findSql;
}

void TfrmBillBase::setBillCaption(const QString& windowCaption, const QString& billTitle) {
    setWindowTitle(windowCaption);
    lblBillCaption->setText(billTitle);
}

void TfrmBillBase::addHeaderForm(int form, QGridLayout* grid, Qt::Alignment labelAlignment) {
    forms_.insert(form, {grid, labelAlignment});
}

void TfrmBillBase::addHeaderField(int row, int column, const QString& label, QWidget* editor, int columnSpan,
                                  int form) {
    // An unknown form falls back to the main header grid with right-aligned labels.
    const HeaderForm f = forms_.value(form, {header_, Qt::AlignRight});
    auto* l = new QLabel(label, pnlTop);
    l->setBuddy(editor);
    // The label sits in column*2 and the editor in column*2+1, spanning columnSpan*2-1 columns.
    // Example: column 1 with span 2 puts the label in grid column 2 and the editor across columns
    // 3 to 5.
    f.grid->addWidget(l, row, column * 2, f.labelAlignment);
    f.grid->addWidget(editor, row, column * 2 + 1, 1, columnSpan * 2 - 1);
    f.grid->setColumnStretch(column * 2 + 1, 1);
}

void TfrmBillBase::setLineColumns(const QList<ui::Column>& columns, int list) {
    ui::DataGrid* grid = list == 0 ? wwDGDetail : lists_[size_t(list)].grid;
    grid->setColumns(columns);
    for (const ui::Column& c : columns) {
        // Only a product code column gets the product lookup, which is what makes the double click
        // in makeList possible.
        if (c.field.compare(QLatin1String("sCode"), Qt::CaseInsensitive) != 0) continue;
        grid->setLookup(c.field, QStringLiteral("fResID"), QProducts.lookupSpec());
    }
}

// ----------------------------------------------------------------------------------------
// creation, rights, enabling

QString TfrmBillBase::openSql() const {
    // The declared ordering is added only when the statement has none of its own.
    if (openSql_.contains(QLatin1String("order by"), Qt::CaseInsensitive)) return openSql_;
    return openSql_ + QStringLiteral(" order by ") + decl_.orderBy;
}

void TfrmBillBase::start() {
    // Rights are loaded before any data is read, so refresh() below enables actions with the
    // rights already known.
    LoadRights();
    try {
        QProducts.open();
        openLists();
        // A master already open, for example opened by a subclass, is kept and only shown.
        if (QMaster.isActive()) {
            refresh();
        } else {
            QMaster.setSql(openSql());
            // The lines are not opened here; they follow the master once it is open.
            QMaster.open();  // the lines follow
        }
    } catch (const DbError& e) {
        // The error is shown now, and showEvent closes the window when it appears.
        failed_ = true;
        msg::error(this, QStringLiteral("连接数据表失败!\r\n") + e.message());
    }
    // Set even after a failure, so refresh() runs from now on.
    started_ = true;
    LookupList::refreshOnActivate(this, lookups_);
    refresh();
}

void TfrmBillBase::showEvent(QShowEvent* event) {
    TfrmBase::showEvent(event);
    // The close is deferred to the event loop so it does not run inside the show.
    if (failed_) QTimer::singleShot(0, this, &QWidget::close);
}

void TfrmBillBase::LoadRights() { core_->loadRights(); }

bool TfrmBillBase::isNewBill() const {
    // True only for a header row that is inserted and not yet saved, even after a failed save.
    return QMaster.isEditing() && QMaster.updateStatus() == RecordSet::Inserted;
}

bool TfrmBillBase::isSubmitted() const {
    // Each of these tests is false when the declaration lacks the step, so undeclared flag fields
    // are never read.
    return decl_.confirm != ConfirmKind::None && QMaster.isActive() &&
           QMaster.value(QStringLiteral("fSubmitFlag")).toInt() != 0;
}

bool TfrmBillBase::isStarted() const {
    return decl_.starts && QMaster.isActive() && QMaster.value(QStringLiteral("fBeginFlag")).toInt() != 0;
}

bool TfrmBillBase::isCompleted() const {
    return decl_.completes && QMaster.isActive() && QMaster.value(QStringLiteral("fEndFlag")).toInt() != 0;
}

bool TfrmBillBase::isCancelled() const {
    return decl_.cancelKind != CancelKind::None && QMaster.isActive() &&
           QMaster.value(QStringLiteral("fCancelFlag")).toInt() != 0;
}

bool TfrmBillBase::isFinished() const {
    return decl_.finishes && QMaster.isActive() && QMaster.value(QStringLiteral("fFinishFlag")).toInt() != 0;
}

TfrmBillBase::RefreshHold::RefreshHold(TfrmBillBase* w) : w_(w) {
    // A counter, not a flag, so holds can nest.
    ++w_->updating_;
    if (w_->links) w_->links->hold();
}

TfrmBillBase::RefreshHold::~RefreshHold() {
    if (w_->links) w_->links->release();
    --w_->updating_;
    // Inside nested holds, refresh() returns at once while an outer hold still counts; only the
    // outermost release recomputes the window.
    w_->refresh();
}

void TfrmBillBase::refresh() {
    // The counter also stops refresh() from running again when the actions and labels it changes
    // make signals fire.
    if (!started_ || updating_) return;
    ++updating_;
    dsMasterStateChange();
    --updating_;
}

void TfrmBillBase::dsMasterStateChange() {
    const bool editing = QMaster.isEditing();
    // An open but empty set has no current row, and then every row-based action and stamp is off.
    const bool hasRow = QMaster.isActive() && QMaster.currentIndex() >= 0;
    const bool submitted = hasRow && isSubmitted();
    const bool cancelled = hasRow && isCancelled();
    const bool finished = hasRow && isFinished();
    const bool started = hasRow && isStarted();
    const bool completed = hasRow && isCompleted();

    core_->enable(acSave, editing);
    core_->enable(acCancel, editing);
    core_->enable(acAddLine, editing && hasLines());
    core_->enable(acDelLine, editing && hasLines());
    core_->enable(acNew, !editing && QMaster.isActive());
    core_->enable(acModify, !editing && hasRow && !submitted);
    // Delete stays available while editing; acDeleteExecute cancels the edit first.
    core_->enable(acDelete, hasRow && !submitted);
    core_->enable(acPrint, hasRow);
    // a started bill is neither confirmed back nor voided; a bill confirmed once stays so
    core_->enable(acConfirm, decl_.confirm != ConfirmKind::None && hasRow &&
                                 !blank(QMaster.value(QStringLiteral("fID"))) && !cancelled && !finished && !editing &&
                                 !started && !(decl_.confirm == ConfirmKind::Once && submitted));
    // Only a submitted bill that is not yet cancelled, finished, started or being edited can be
    // counteracted or voided.
    core_->enable(acCounteract, submitted && !cancelled && !finished && !editing && !started);
    core_->enable(acBegin, decl_.starts && submitted && !cancelled && !started && !completed && !editing);
    core_->enable(acEnd, decl_.completes && started && !completed && !editing);
    core_->enable(acFinish, submitted && !cancelled && !finished && !editing);
    core_->enable(acFind, !editing);
    core_->updateNavigation();
    // Import is always enabled; whether it shows is decided by applyVariant and the subclass.
    core_->enable(acImport, true);
    // acConfirmExecute reads this caption to pick the direction, so the caption and the submit
    // flag must agree, and only the Confirm kind can undo.
    acConfirm->setText(submitted && decl_.confirm == ConfirmKind::Confirm ? QStringLiteral("弃审")
                                                                          : QStringLiteral("审核"));

    for (const auto& [c, v] : signSubmit_) {
        c->setVisible(submitted);
        v->setVisible(submitted);
    }
    for (const auto& [c, v] : signCancel_) {
        c->setVisible(cancelled);
        v->setVisible(cancelled);
    }
    lblSubmit->setVisible(submitted && !cancelled && !finished);
    lblCancel->setVisible(cancelled);
    lblFinish->setVisible(finished && !cancelled);
    // For counteract, fBeCancel picks between the two wordings of the info line, each naming the
    // other bill's number.
    if (decl_.cancelKind == CancelKind::Counteract) {
        lblCancel->setText(QStringLiteral("*已冲销*"));
        const QString no = QMaster.value(QStringLiteral("fCancelNO")).toString().trimmed();
        lblCancelInfo->setText(QMaster.value(QStringLiteral("fBeCancel")).toInt() != 0
                                   ? QStringLiteral("被 %1单 冲销").arg(no)
                                   : QStringLiteral("冲销 %1单").arg(no));
        lblCancelInfo->setVisible(cancelled);
    } else {
        // Other kinds show the declaration's stamp text and no info line.
        lblCancel->setText(decl_.voidStamp);
        lblCancelInfo->setVisible(false);
    }
}

// ----------------------------------------------------------------------------------------
// new, edit, save, cancel, delete

bool TfrmBillBase::commitEditors() {
    // Values still in an open editor, in the header or any grid, are pushed into the record sets;
    // the first refusal stops the save.
    if (links && !links->commit()) return false;
    for (const LineList& l : lists_)
        if (l.grid->isCellEditing() && !l.grid->commitEditor()) return false;
    return true;
}

bool TfrmBillBase::acNewExecute() {
    // Only from browsing an open set.
    if (QMaster.isEditing() || !QMaster.isActive()) return false;
    // Held over the whole creation, so the window is recomputed once, after the last step.
    const RefreshHold held(this);
    if (!ui::guarded(this, [this] {
            QMaster.append();  // the lines follow to the empty new bill
            eachList([](RecordSet& l) { l.detach(); });  // and stay a batch of the client's until the save
        }))
        return false;
    int id = 0;
    try {
        // The procedure gives the internal id for this bill type; it becomes the new header's fID
        // and the fID of its lines.
        ProcCall p(connection(), QStringLiteral("pGetInNumber"));
        p.param(QStringLiteral("@RETURN_VALUE"), QMetaType::Int, ProcCall::ReturnValue)
            .param(QStringLiteral("@BillType"), QMetaType::Int, ProcCall::In, BillType)
            .param(QStringLiteral("@InNumber"), QMetaType::Int, ProcCall::Out);
        p.exec();
        id = p.value(QStringLiteral("@InNumber")).toInt();
    } catch (const DbError& e) {
        msg::error(this, QStringLiteral("新增单据失败！\r\n") + e.message());
        return false;
    }
    // The maker, date and subclass defaults are set only once the id is known.
    return ui::guarded(this, [&] {
        QMaster.setValue(QStringLiteral("fID"), id);
        QMaster.setValue(QStringLiteral("fMaker"), userName());
        QMaster.setValue(QStringLiteral("fDate"), QDate::currentDate());
        QMasterAfterInsert();
    });
}

bool TfrmBillBase::acModifyExecute() {
    // A bill with no current row cannot be edited.
    if (QMaster.isEditing() || QMaster.isEmpty()) return false;
    return ui::guarded(this, [this] {
        QMaster.edit();
        eachList([](RecordSet& l) { l.detach(); });
    });
}

void TfrmBillBase::runChecks() {
    // The framework's required fields are checked first, then the bill's own checks.
    for (const auto& [field, message] : required_)
        if (blank(QMaster.value(field))) throw data::DataError(message);
    QMasterBeforePost();
}

QString TfrmBillBase::drawOutNumber() {
    // Gives the bill's visible number for its type, trimmed of padding.
    ProcCall p(connection(), QStringLiteral("pGetOutNumber"));
    p.param(QStringLiteral("@RETURN_VALUE"), QMetaType::Int, ProcCall::ReturnValue)
        .param(QStringLiteral("@BillType"), QMetaType::Int, ProcCall::In, BillType)
        .param(QStringLiteral("@OutNumber"), QMetaType::QString, ProcCall::Out);
    p.exec();
    return p.value(QStringLiteral("@OutNumber")).toString().trimmed();
}

void TfrmBillBase::restoreEditing(bool fresh, const QVariant& oldNo) {
    // the row keeps its pending insert or change; editing goes on from what was typed
    try {
        if (!QMaster.isEditing()) QMaster.edit();
        // A new bill gets back the number it had before the save, which is blank when the save
        // drew one, so a drawn number is not kept with the unsaved bill.
        if (fresh) QMaster.setValue(QStringLiteral("fNO"), oldNo);
    } catch (const DbError&) {
    } catch (const data::Abort&) {
    }
}

bool TfrmBillBase::acSaveExecute() {
    if (!QMaster.isEditing()) return false;
    if (!commitEditors()) return false;
    bool fresh = false;
    QVariant oldNo;
    SaveSteps steps;
    steps.check = [this] {
        // Every line must leave its edit state before the header checks run.
        eachList([](RecordSet& l) { l.checkBrowseMode(); });
        runChecks();
    };
    steps.write = [&] {
        // Decided before the post, which may change the header's update status.
        fresh = isNewBill();
        oldNo = QMaster.value(QStringLiteral("fNO"));
        // A number is drawn only for a new bill whose number is still blank; a number typed in by
        // hand is kept.
        if (fresh && blank(oldNo)) {
            QString no;
            try {
                no = drawOutNumber();
            } catch (const DbError& e) {
                // Turned into a DataError, so failureText shows the message as worded.
                throw data::DataError(QStringLiteral("取单据号失败！\r\n") + e.message());
            }
            QMaster.setValue(QStringLiteral("fNO"), no);
        }
        eachList([](RecordSet& l) { l.detach(); });
        QMaster.post();  // the bill's hooks; written below with its lines
        // The header is written first, then the lines in write order.
        applyHeader(QMaster);
        eachList([](RecordSet& l) { l.applyUpdates(); }, true);
    };
    steps.restore = [&] { restoreEditing(fresh, oldNo); };
    // Throws away the client's batch and reads the bill and its lines again from the database.
    steps.reload = [this] {
        acCancelExecute(false);
        QMaster.refreshRow();
        eachList([](RecordSet& l) { l.requery(); });
        refresh();
    };
    // a refusal of the window's own reads as it is worded
    steps.failureText = [](const DbError& e) {
        return dynamic_cast<const data::DataError*>(&e) ? e.message() : QStringLiteral("存盘失败!") + e.text();
    };
    {
        const RefreshHold held(this);
        // The core returns false when the save did not go through, and the edit stays in place.
        if (!core_->save(connection(), steps)) return false;
        // Only after a successful save are the pending batches marked as written.
        QMaster.commitUpdates();
        eachList([](RecordSet& l) { l.commitUpdates(); });
        ui::guarded(this, [this] { eachList([](RecordSet& l) { l.attach(); }); });
    }
    // the hooks find the commands of the saved bill
    ui::guarded(this, [this] { afterSave(); });
    refresh();
    return true;
}

bool TfrmBillBase::acCancelExecute(bool ask) {
    // Not editing counts as success, so a close can go on.
    if (!QMaster.isEditing()) return true;
    if (ask && !msg::warningOkCancel(this, QStringLiteral("您确定要取消修改吗?"))) return false;
    const bool ok = ui::guarded(this, [this] {
        // The lines' batches go before the header's, then the lists are attached again to follow
        // the header.
        eachList([](RecordSet& l) { l.cancelUpdates(); });
        QMaster.cancel();
        QMaster.cancelUpdates();  // a bill whose save failed is still pending
        eachList([](RecordSet& l) { l.attach(); });
    });
    // The subclass hook runs only after a successful cancel.
    if (ok) ui::guarded(this, [this] { afterCancel(); });
    return ok;
}

bool TfrmBillBase::acDeleteExecute() {
    if (!QMaster.isActive() || QMaster.isEmpty()) return false;
    if (!msg::warningOkCancel(this, QStringLiteral("您确定要删除当前单据吗?"))) return false;
    // An unsaved new bill is just thrown away, without a database call.
    if (isNewBill()) return acCancelExecute(false);
    if (QMaster.isEditing() && !acCancelExecute(false)) return false;
    // Kept so the row can be found again if the delete fails.
    const QVariant id = QMaster.value(QStringLiteral("fID"));
    ui::WaitCursor wait;
    try {
        // The removal is written in its own transaction, which commits only if applyHeader
        // succeeds.
        QMaster.remove();
        Transaction t(connection());
        applyHeader(QMaster);
        t.commit();
    } catch (const data::Abort&) {
        // An Abort raised during the removal is dropped silently, and the row comes back.
        QMaster.cancelUpdates();
        return false;
    } catch (const DbError& e) {
        QMaster.cancelUpdates();
        ui::guarded(this, [&] {
            // Undoing the batch brings the row back, and locate makes it current again.
            QMaster.locate(QStringLiteral("fID"), {id});
            eachList([](RecordSet& l) { l.attach(); });  // the restored row may be the current one already
        });
        // The normal cursor comes back before the message box.
        wait.restore();
        msg::error(this, QStringLiteral("删除失败!") + e.text());
        return false;
    }
    QMaster.commitUpdates();
    ui::guarded(this, [this] { eachList([](RecordSet& l) { l.attach(); }); });
    ui::guarded(this, [this] { afterDelete(); });
    refresh();
    return true;
}

bool TfrmBillBase::acAddLineExecute() {
    // The line goes into the focused list, or into the default list when no grid has focus.
    const int list = focusedLines();
    if (!QMaster.isEditing() || list < 0) return false;
    const bool ok = ui::guarded(this, [&] { lines(list).append(); });
    if (ok) lineGrid(list)->setFocus();
    return ok;
}

bool TfrmBillBase::acDelLineExecute() {
    const int list = focusedLines();
    // The current line of the chosen list is removed, and only while the bill is being edited.
    if (!QMaster.isEditing() || list < 0 || lines(list).isEmpty()) return false;
    return ui::guarded(this, [&] { lines(list).remove(); });
}

void TfrmBillBase::pickInto(Picker picker, LookupList& list, const QString& field) {
    if (!QMaster.isEditing()) return;
    const int id = pick(picker, this);
    // Zero or a negative id means nothing was picked.
    if (id <= 0) return;
    ui::guarded(this, [&] {
        list.ensureKey(id);  // a partner made since the list was read
        QMaster.setValue(field, id);
    });
}

void TfrmBillBase::pickProduct() {
    int list = focusedLines();
    // Falls back to the first list when the focused list, or none, has no products.
    if (list < 0 || !lists_[size_t(list)].decl.products) list = 0;
    if (!QMaster.isEditing() || !hasLines()) return;
    const int id = pick(Picker::Product, this);
    if (id <= 0) return;
    RecordSet& rs = lines(list);
    ui::guarded(this, [&] {
        QProducts.ensureKey(id);  // a product made since the list was read
        // An empty list gets a new line; otherwise the current line is overwritten, and a line
        // already in edit or insert state gets the product directly.
        if (rs.isEmpty())
            rs.append();
        else if (!rs.isEditing())
            rs.edit();
        rs.setValue(QStringLiteral("fResID"), id);
    });
}

// ----------------------------------------------------------------------------------------
// life-cycle stamps

namespace {
// Another transaction's locks made the database give up on this one: running it again succeeds.
// A row another user changed is no such failure: it needs the clerk.
bool transient(const DbError& e) {
    return (e.sqlState() == QLatin1String("40001") || e.sqlState() == QLatin1String("40P01")) &&
           !dynamic_cast<const data::WriteConflict*>(&e);
}
}  // namespace

bool TfrmBillBase::stamp(const std::function<void()>& set, const std::function<void()>& before,
                         const std::function<void()>& after) {
    ui::WaitCursor wait;
    const auto undo = [this] {
        if (QMaster.isEditing()) QMaster.cancel();
        QMaster.cancelUpdates();
        ui::guarded(this, [this] { eachList([](RecordSet& l) { l.attach(); }); });
    };
    // At most three attempts: after a lock failure it waits 20 ms, then 40 ms; a third failure is
    // shown. Each attempt has its own transaction and a fresh edit, since undo has cancelled the
    // last one.
    for (int attempt = 1;; ++attempt) try {
        Transaction t(connection());
        if (before) {
            // `before` runs inside the same transaction, ahead of the stamp, and runs again on
            // each attempt.
            before();
            QMaster.refreshRow();  // what `before` wrote is no other user's change
        }
        eachList([](RecordSet& l) { l.detach(); });
        QMaster.edit();
        set();
        QMaster.post();
        applyHeader(QMaster);
        t.commit();
        break;
    } catch (const data::Abort&) {
        // An Abort ends the attempt silently; nothing is shown.
        undo();
        return false;
    } catch (const DbError& e) {
        undo();
        if (transient(e) && attempt < 3) {
            QThread::msleep(20 * attempt);
            continue;
        }
        // The normal cursor comes back before the message box.
        wait.restore();
        msg::error(this, QStringLiteral("操作失败！\r\n") + e.message());
        const auto* conflict = dynamic_cast<const data::WriteConflict*>(&e);
        // Re-reading is offered only when the row still exists.
        if (conflict && !conflict->deleted() &&
            msg::yesNo(this, QStringLiteral("是否重新读取该记录？"))) {
            ui::guarded(this, [this] { QMaster.refreshRow(); });
            refresh();
        }
        return false;
    }
    // Marked as written only after the transaction commits.
    QMaster.commitUpdates();
    ui::guarded(this, [&] {
        // what the state change's postings wrote back into the header (a receipt's balance)
        QMaster.refreshRow();
        eachList([](RecordSet& l) { l.attach(); });
        if (after) after();
    });
    refresh();
    return true;
}

bool TfrmBillBase::acConfirmExecute() {
    if (QMaster.isEmpty() || QMaster.isEditing() || decl_.confirm == ConfirmKind::None) return false;
    // The direction comes from the caption that dsMasterStateChange set.
    const bool undo = acConfirm->text() == QStringLiteral("弃审");
    if (decl_.confirm == ConfirmKind::Once && isSubmitted()) return false;
    if (!msg::warningOkCancel(this, undo ? QStringLiteral("你确定要弃审当前单据吗?")
                                         : QStringLiteral("你确定要审核当前单据吗?")))
        return false;
    return stamp([&] {
        // An undo clears the flag but still records the date and user of the undo.
        QMaster.setValue(QStringLiteral("fSubmitFlag"), undo ? 0 : 1);
        QMaster.setValue(QStringLiteral("fSubmitDate"), QDate::currentDate());
        QMaster.setValue(QStringLiteral("fSubmitUser"), userName());
    });
}

bool TfrmBillBase::acFinishExecute() {
    // Finishing takes no extra hook; the conditions in dsMasterStateChange decide when it is
    // enabled.
    if (QMaster.isEmpty() || QMaster.isEditing() || !decl_.finishes) return false;
    if (!msg::warningOkCancel(this, QStringLiteral("你确定要结算当前单据吗?"))) return false;
    return stamp([&] {
        QMaster.setValue(QStringLiteral("fFinishFlag"), 1);
        QMaster.setValue(QStringLiteral("fFinishDate"), QDate::currentDate());
        QMaster.setValue(QStringLiteral("fFinishUser"), userName());
    });
}

bool TfrmBillBase::acBeginExecute() {
    if (!decl_.starts || QMaster.isEmpty() || QMaster.isEditing() || isStarted()) return false;
    // The subclass hook can refuse by throwing, and then the clerk is not asked.
    if (!ui::guarded(this, [this] { beforeBegin(); })) return false;  // refused before anything is asked
    if (!msg::warningOkCancel(this, decl_.beginQuestion)) return false;
    return stamp([&] {
        QMaster.setValue(QStringLiteral("fBeginFlag"), 1);
        QMaster.setValue(QStringLiteral("fBeginDate"), QDate::currentDate());
    });
}

bool TfrmBillBase::acEndExecute() {
    if (!decl_.completes || QMaster.isEmpty() || QMaster.isEditing() || isCompleted()) return false;
    // The same refusal rule as for begin, with the bill's own question.
    if (!ui::guarded(this, [this] { beforeEnd(); })) return false;
    if (!msg::warningOkCancel(this, decl_.endQuestion)) return false;
    return stamp([&] {
        QMaster.setValue(QStringLiteral("fEndFlag"), 1);
        QMaster.setValue(QStringLiteral("fEndDate"), QDate::currentDate());
    });
}

bool TfrmBillBase::acCounteractExecute() {
    if (QMaster.isEmpty() || QMaster.isEditing() || decl_.cancelKind == CancelKind::None) return false;
    // A void only stamps this bill; no other bill is made.
    if (decl_.cancelKind == CancelKind::Void) {
        if (!msg::warningOkCancel(this, decl_.voidQuestion)) return false;
        return stamp([&] {
            QMaster.setValue(QStringLiteral("fCancelFlag"), 1);
            QMaster.setValue(QStringLiteral("fCancelDate"), QDate::currentDate());
            QMaster.setValue(QStringLiteral("fCancelUser"), userName());
        });
    }
    if (!msg::warningOkCancel(this, QStringLiteral("你确定要冲消当前单据吗?"))) return false;
    int outId = 0;
    QString outNo;
    // the procedure stamps both bills; the window's post of the same stamps follows
    return stamp(
        [&] {
            QMaster.setValue(QStringLiteral("fCancelFlag"), 1);
            QMaster.setValue(QStringLiteral("fCancelDate"), QDate::currentDate());
            QMaster.setValue(QStringLiteral("fCancelUser"), userName());
            QMaster.setValue(QStringLiteral("fCancelNO"), outNo);
            QMaster.setValue(QStringLiteral("fBeCancel"), 1);
        },
        [&] {
            ProcCall p(connection(), QStringLiteral("pCounteractBill"));
            p.param(QStringLiteral("@RETURN_VALUE"), QMetaType::Int, ProcCall::ReturnValue)
                .param(QStringLiteral("@BillTypeID"), QMetaType::Int, ProcCall::In, BillType)
                .param(QStringLiteral("@InBillID"), QMetaType::Int, ProcCall::In, QMaster.value(QStringLiteral("fID")))
                .param(QStringLiteral("@CancelUser"), QMetaType::QString, ProcCall::In, userName())
                .param(QStringLiteral("@OutBillID"), QMetaType::Int, ProcCall::Out)
                .param(QStringLiteral("@OutBillNO"), QMetaType::QString, ProcCall::Out);
            p.exec();
            outId = p.value(QStringLiteral("@OutBillID")).toInt();
            outNo = p.value(QStringLiteral("@OutBillNO")).toString().trimmed();
        },
        [&] {
            QMaster.requery(true);
            QMaster.locate(QStringLiteral("fID"), {outId});
        });
}

// ----------------------------------------------------------------------------------------
// find, print, import, close

void TfrmBillBase::reopen(const QString& conditions) {
    ui::WaitCursor wait;
    ui::guarded(this, [&] {
        QMaster.close();
        // The search conditions are added right after FindSQL's where clause, then the declared
        // ordering.
        QMaster.setSql(FindSQL + conditions + QStringLiteral(" order by ") + decl_.orderBy);
        QMaster.open();
    });
    refresh();
}

bool TfrmBillBase::acFindExecute() {
    if (QMaster.isEditing()) return false;
    // The dialog is made once and kept; if making it fails, the pointer stays null and the next
    // search tries again.
    if (!searchDialog_) {
        const bool ok = ui::guarded(
            this, [this] { searchDialog_ = new TfrmLookupBase(this, search_); }, QStringLiteral("连接数据表失败!"));
        if (!ok) return false;
    }
    if (searchDialog_->exec() != QDialog::Accepted) return false;
    // The dialog's conditions replace the rows now shown.
    reopen(searchDialog_->Conditions);
    return true;
}

// The base bill has no reports; a subclass returns the ones to print, in order.
std::vector<std::unique_ptr<report::Report>> TfrmBillBase::reports() { return {}; }

report::Document TfrmBillBase::renderReports() {
    report::Document doc;
    // The line grids stop following QDetail while reports move through it, and they follow it
    // again whether or not rendering throws.
    QDetail.disableControls();
    try {
        bool first = true;
        for (const auto& r : reports()) {
            const report::Document d = report::render(*r);
            // The first document becomes the base and each later one is appended to it.
            if (first)
                doc = d;
            else
                doc.append(d);
            first = false;
        }
    } catch (...) {
        QDetail.enableControls();
        throw;
    }
    QDetail.enableControls();
    return doc;
}

bool TfrmBillBase::acPrintExecute() {
    if (!QMaster.isActive() || QMaster.isEmpty()) return false;
    report::Document doc;
    {
        ui::WaitCursor wait;
        if (!ui::guarded(this, [&] { doc = renderReports(); })) return false;
    }
    // Nothing is shown when the reports give no pages.
    if (doc.pageCount() == 0) return false;
    // A hook set through setPrintHook takes the place of the preview.
    if (printHook())
        printHook()(doc, this);
    else
        report::preview(doc, this);
    return true;
}

void TfrmBillBase::acImportExecute() {
    // made once and kept (hidden) until this window goes; each use reads its sources anew
    const bool ok = ui::guarded(
        this,
        [this] {
            if (importWindow_)
                importWindow_->reopen();
            else
                importWindow_ = createImport();
        },
        QStringLiteral("连接数据表失败!"));
    // createImport() may return no window, and then there is nothing to show.
    if (!ok || !importWindow_) return;
    importWindow_->exec();
    // The import may have added lines, so the window is recomputed.
    refresh();
}

void TfrmBillBase::closeEvent(QCloseEvent* event) {
    // The core asks about an unsaved bill; its refusal keeps the window open.
    if (!core_->allowClose()) {
        event->ignore();
        return;
    }
    TfrmBase::closeEvent(event);  // runs reject(): the question is not asked twice
    core_->closeEnded();
}

void TfrmBillBase::reject() {
    // Closing by reject, such as Escape, passes through the same question as a close.
    if (!core_->allowClose()) return;
    TfrmBase::reject();
    core_->closeEnded();
}

}  // namespace tessor::client
