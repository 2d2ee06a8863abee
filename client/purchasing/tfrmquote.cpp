/*
 * Runs the quote windows: a read-only list on the left and, on the right, an editable grid of the
 * tProviderQuote rows for the current left row. QuoteDecl decides which side is listed and which
 * is picked. productQuotes lists products and has providers picked; providerQuotes does the
 * reverse. The quotes are bound to the left list through :fid. A new quote takes the left row's
 * key, and on saving it gets that key again together with today's date.
 */
#include "client/purchasing/tfrmquote.h"

#include <QAction>
#include <QDate>
#include <QVBoxLayout>

#include "client/frameworks/fielddecl.h"
#include "client/session/tdmclient.h"
#include "widgets/datagrid.h"
#include "widgets/dataguard.h"
#include "widgets/finddialog.h"

namespace tessor::client {

using data::FieldType;
using data::RecordSet;

// QMaster and QPicked both read through the client's account connection.
TfrmQuote::TfrmQuote(QWidget* owner, const QString& actionName, int moduleId, const QuoteDecl& decl)
    : TfrmInfoBase(owner, actionName, moduleId),
      QMaster(&TdmClient::instance()->account()),
      QPicked(decl.picked, &TdmClient::instance()->account()),
      ownKey_(decl.ownKey) {
    setWindowTitle(decl.caption);
    QMaster.setSql(decl.listSql);
    QMaster.setPaging(RecordSet::kPageRows, QStringLiteral("fCode;fID"));  // grows without bound
    QPicked.readOnDemand();  // products and providers grow without bound too: read as rows need them
    ui::guarded(this, [this] {
        QPicked.open();
        QMaster.open();
    });
    LookupList::refreshOnActivate(this, {&QPicked});

    // Edits are written back to tProviderQuote.
    QBaseInfo.setSql(decl.quotesSql);
    QBaseInfo.setUpdateTable(QStringLiteral("tProviderQuote"));
    // Neither key column is shown. The left row fills ownKey, and the drop-down on the first shown
    // column fills pickedKey.
    QList<FieldDecl> fields{FieldDecl(QStringLiteral("fID")).type(FieldType::Integer).key(),
                            FieldDecl(decl.ownKey).type(FieldType::Integer).hidden(),
                            FieldDecl(decl.pickedKey).type(FieldType::Integer).hidden()};
    // Each shown field of the picked list becomes a grid field named "s" plus the field without
    // its first letter: fCode becomes sCode and fUnitsName becomes sUnitsName.
    for (qsizetype i = 0; i < decl.shown.size(); ++i) {
        const ui::Column& c = decl.shown[i];
        // the first is picked through the drop-down, the rest follow it
        fields << FieldDecl(QStringLiteral("s") + c.field.mid(1), c.caption)
                      .shows(decl.pickedKey, &QPicked, c.field)
                      .grid(c.width, {}, i > 0);
    }
    fields << FieldDecl(QStringLiteral("fUnitPrice"), decl.priceCaption)
                  .type(FieldType::Decimal)
                  .format(QStringLiteral("0.00"))
                  .minimum(0)
                  .grid(90)
           << FieldDecl(QStringLiteral("fDate"), QStringLiteral("报价日期"))
                  .type(FieldType::Date)
                  .format(QStringLiteral("yyyy-mm-dd"))
                  .grid(90);
    declare(fields, {}, false);
    firstColumn_ = QStringLiteral("s") + decl.shown.value(0).field.mid(1);

    // The left grid is disabled while a quote is being edited, so the left row cannot change under
    // an unsaved quote.
    masterGrid = new ui::DataGrid(&QMaster, listPanel());
    masterGrid->setObjectName(QStringLiteral("masterGrid"));
    masterGrid->setColumns(decl.listColumns);
    masterGrid->setReadOnly(true);
    masterGrid->setRowSelect(true);
    listLayout()->addWidget(masterGrid);
    disableWhileEditing(masterGrid);

    quoteGrid = new ui::DataGrid(&QBaseInfo, editPanel());
    quoteGrid->setObjectName(QStringLiteral("quoteGrid"));
    quoteGrid->setColumns(gridColumnsOf(fields));
    ui::LookupSpec drop = QPicked.lookupSpec();
    drop.displayField = decl.shown.value(0).field;
    drop.columns = decl.dropColumns;
    // Picking in the first shown column writes the picked row's key into pickedKey; the other
    // shown columns then show that row's values.
    quoteGrid->setLookup(firstColumn_, decl.pickedKey, drop);
    editLayout()->addWidget(quoteGrid);
    setFindColumns(decl.findColumns);

    // the quotes follow the left row: :fid is bound from its fID
    QBaseInfo.setMaster(&QMaster);
    setNavigated(&QMaster);
    ui::guarded(this, [this] { QBaseInfo.attach(); });
    // The products window splits the width 4:5; the providers window splits it 2:5.
    setPanelStretch(decl.listStretch, decl.quoteStretch);
    resize(920, 460);
    FormCreate();
}

// New is allowed only when not editing, with the quotes open and a current left row.
void TfrmQuote::dsBaseInfoStateChange() {
    TfrmInfoBase::dsBaseInfoStateChange();
    // a quote belongs to the left row: none to add without one
    core()->enable(acNew, !isEditing() && QBaseInfo.isActive() && QMaster.isActive() && QMaster.currentIndex() >= 0);
}

// Prefills the key and the date and puts the cursor in the first column, so a picked value can be
// typed straight away.
void TfrmQuote::QBaseInfoAfterInsert() {
    if (QMaster.currentIndex() >= 0) QBaseInfo.setValue(ownKey_, QMaster.value(QStringLiteral("fID")));
    QBaseInfo.setValue(QStringLiteral("fDate"), QDate::currentDate());
    quoteGrid->setFocus();
    quoteGrid->setCurrentColumn(quoteGrid->columnOf(firstColumn_));
}

// Edits keep the key and date they already have. An insert with no left row is aborted, and
// otherwise the key and date are written again at saving, so a quote begun before midnight and
// saved after it gets the later date.
void TfrmQuote::QBaseInfoBeforePost() {
    if (QBaseInfo.state() != RecordSet::Insert) return;  // an edited quote keeps its date
    if (QMaster.currentIndex() < 0) throw data::Abort{};
    QBaseInfo.setValue(ownKey_, QMaster.value(QStringLiteral("fID")));
    QBaseInfo.setValue(QStringLiteral("fDate"), QDate::currentDate());
}

// Searches the left list only, and not while a quote is being edited.
void TfrmQuote::acFindExecute() {
    if (isEditing() || !QMaster.isActive()) return;
    ui::FindDialog dialog(&QMaster, findColumns(), this);
    dialog.exec();
}

// ----------------------------------------------------------------------------------------

namespace {

// By material: the left list is vProduct, and the provider is picked in each quote row.
QuoteDecl productQuotes() {
    QuoteDecl d;
    d.caption = QStringLiteral("物料报价");
    d.listSql = QStringLiteral("select fID,fCode,fName,fColor,fSpec,fLevel,fUnitsName from vProduct");
    d.listColumns = {{QStringLiteral("fCode"), QStringLiteral("产品代码"), 90},
                     {QStringLiteral("fName"), QStringLiteral("产品名称"), 140},
                     {QStringLiteral("fUnitsName"), QStringLiteral("单位"), 50}};
    d.findColumns = {{QStringLiteral("fCode"), QStringLiteral("产品代码"), 100},
                     {QStringLiteral("fName"), QStringLiteral("产品名称"), 150}};
    d.quotesSql = QStringLiteral("Select * from tproviderquote where fResID=:fid order by fID");
    d.ownKey = QStringLiteral("fResID");
    d.picked = Lookup::Providers;
    d.pickedKey = QStringLiteral("fProviderID");
    d.shown = {{QStringLiteral("fCode"), QStringLiteral("供应商代号"), 90},
               {QStringLiteral("fName"), QStringLiteral("供应商名称"), 140}};
    d.dropColumns = {{QStringLiteral("fCode"), QStringLiteral("供应商代号"), 80},
                     {QStringLiteral("fName"), QStringLiteral("供应商名称"), 140}};
    d.priceCaption = QStringLiteral("报价金额");
    d.listStretch = 4;
    d.quoteStretch = 5;
    return d;
}

// By provider: the left list is tprovider, and the product is picked in each quote row, which also
// shows its colour, spec and unit.
QuoteDecl providerQuotes() {
    QuoteDecl d;
    d.caption = QStringLiteral("供应商报价");
    d.listSql = QStringLiteral("select fid,fcode,fname,fRelation,fTel from tprovider");
    d.listColumns = {{QStringLiteral("fCode"), QStringLiteral("供应商代号"), 90},
                     {QStringLiteral("fName"), QStringLiteral("供应商姓名"), 140}};
    d.findColumns = {{QStringLiteral("fCode"), QStringLiteral("供应商代号"), 100},
                     {QStringLiteral("fName"), QStringLiteral("供应商姓名"), 150}};
    d.quotesSql = QStringLiteral("Select * from tproviderquote where fProviderID=:fid order by fID");
    d.ownKey = QStringLiteral("fProviderID");
    d.picked = Lookup::Products;
    d.pickedKey = QStringLiteral("fResID");
    d.shown = {{QStringLiteral("fCode"), QStringLiteral("产品代号"), 90},
               {QStringLiteral("fName"), QStringLiteral("产品名称"), 130},
               {QStringLiteral("fColor"), QStringLiteral("颜色"), 60},
               {QStringLiteral("fSpec"), QStringLiteral("规格"), 60},
               {QStringLiteral("fUnitsName"), QStringLiteral("单位"), 50}};
    d.dropColumns = {{QStringLiteral("fCode"), QStringLiteral("产品代号"), 90},
                     {QStringLiteral("fName"), QStringLiteral("产品名称"), 130}};
    d.priceCaption = QStringLiteral("产品价格");
    d.listStretch = 2;
    d.quoteStretch = 5;
    return d;
}

}  // namespace

TfrmProductQuote::TfrmProductQuote(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmQuote(owner, actionName, moduleId, productQuotes()) {}

TfrmProviderQuote::TfrmProviderQuote(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmQuote(owner, actionName, moduleId, providerQuotes()) {}

}  // namespace tessor::client
