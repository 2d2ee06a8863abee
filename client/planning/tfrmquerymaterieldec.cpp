/*
 * Lists the produce orders that are neither cancelled nor ended, with a text for each one's
 * material and planning progress flags, and shows below them the material rows of the selected
 * order. It also lets the user set or clear that order's material confirmation. The constructor
 * points every record set at the account connection and gives materials_ orders_ as its master,
 * with its query keyed on :fID. It then builds the toolbar through RecordCore and places two
 * read-only grids in a splitter. updateActions runs on each move or row change of orders_ and
 * chooses whether 审核/弃审 is enabled and which caption it shows. acSubmitExecute writes fMCFlag and
 * reads the row again, so the texts and the action follow the new flag.
 */
#include "client/planning/tfrmquerymaterieldec.h"

#include <QAction>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

#include "client/session/tdmclient.h"
#include "widgets/datagrid.h"
#include "widgets/dataguard.h"
#include "widgets/msgbox.h"

namespace tessor::client {

using data::RecordSet;

namespace {

Connection& account() { return TdmClient::instance()->account(); }

// Reads a flag through its trimmed text, so a number 1 and a string " 1" both give 1. Null, empty
// or non-numeric values give -1, which none of the progress switches handles.
int flagOf(const QVariant& v) {
    bool ok = false;
    const int n = v.toString().trimmed().toInt(&ok);
    return ok ? n : -1;
}

}  // namespace

// fMCFlag 0 means unconfirmed, 1 confirmed and 2 purchase requested; -1 and any other number give
// an empty text.
QString TfrmQueryMaterielDec::materialProgress(const QVariant& flag) {
    switch (flagOf(flag)) {
        case 0: return QStringLiteral("未审核");
        case 1: return QStringLiteral("已审核");
        case 2: return QStringLiteral("已申请采购");
        default: return {};
    }
}

// fPCFlag steps are 0 not started, 1 production plan made and 2 resource plan made; any other
// value gives an empty text.
QString TfrmQueryMaterielDec::planningProgress(const QVariant& flag) {
    switch (flagOf(flag)) {
        case 0: return QStringLiteral("未开始");
        case 1: return QStringLiteral("已制定生产计划");
        case 2: return QStringLiteral("已制定资源计划");
        default: return {};
    }
}

TfrmQueryMaterielDec::TfrmQueryMaterielDec(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmQueryBase(owner, actionName, moduleId) {
    setWindowTitle(QStringLiteral("物料需求查询"));
    Connection* c = &account();
    // The first element is cast so that the braced list deduces RecordSet* for every element.
    for (RecordSet* rs : {static_cast<RecordSet*>(&products_), &orders_, &materials_}) rs->setConnection(c);

    orders_.setSql(QStringLiteral("select * from tProduceOrder where fCancelFlag=0 and fEndFlag=0 order by fNo"));
    orders_.setUpdateTable(QStringLiteral("tProduceOrder"));
    orders_.lookupField(QStringLiteral("sCode"), QStringLiteral("fProductID"), &products_, QStringLiteral("fID"),
                        QStringLiteral("fCode"));
    orders_.lookupField(QStringLiteral("sName"), QStringLiteral("fProductID"), &products_, QStringLiteral("fID"),
                        QStringLiteral("fName"));
    orders_.field(QStringLiteral("fQty")).format(QStringLiteral("0.00"));
    orders_.calculatedField(QStringLiteral("sMCText"), data::FieldType::String);
    orders_.calculatedField(QStringLiteral("sPCText"), data::FieldType::String);
    // The two progress texts are computed per row from the raw flags, so reading a row again also
    // renews its texts.
    orders_.onCalcFields = [](data::CalcRow& row) {
        row.set(QStringLiteral("sMCText"), materialProgress(row.value(QStringLiteral("fMCFlag"))));
        row.set(QStringLiteral("sPCText"), planningProgress(row.value(QStringLiteral("fPCFlag"))));
    };

    materials_.setSql(QStringLiteral("Select * from tProduceMateriel where fID=:fID"));
    materials_.field(QStringLiteral("fQty")).label(QStringLiteral("用量")).format(QStringLiteral("0.00"));
    // Each pair is a shown field and the products_ column it is looked up from by fProductID.
    for (const auto& [name, result] :
         {std::pair{"sCode", "fCode"}, {"sName", "fName"}, {"sUnit", "fUnitsName"}, {"sColor", "fColor"}, {"sSpec", "fSpec"}})
        materials_.lookupField(QString::fromLatin1(name), QStringLiteral("fProductID"), &products_, QStringLiteral("fID"),
                               QString::fromLatin1(result));
    materials_.setMaster(&orders_);

    // The actions must exist before the signal connections and the final updateActions call,
    // because updateActions looks up "acSubmit" by name.
    core_ = new RecordCore(this);
    core_->buildActions(browseAndConfirmActions(QStringLiteral("acSubmit")));
    core_->navigate([this] { return &orders_; });
    core_->onTriggered(QStringLiteral("acSubmit"), [this] { acSubmitExecute(); });
    core_->onTriggered(QStringLiteral("acExit"), [this] { close(); });
    connect(&orders_, &RecordSet::currentChanged, this, [this] { updateActions(); });
    connect(&orders_, &RecordSet::rowChanged, this, [this] { updateActions(); });

    orderGrid_ = new ui::DataGrid(&orders_, this);
    orderGrid_->setColumns({{QStringLiteral("fNO"), QStringLiteral("生产单号"), 110},
                            {QStringLiteral("fDate"), QStringLiteral("制单日期"), 90},
                            {QStringLiteral("sCode"), QStringLiteral("产品代码"), 100},
                            {QStringLiteral("sName"), QStringLiteral("产品名称"), 140},
                            {QStringLiteral("fQty"), QStringLiteral("数量"), 80},
                            {QStringLiteral("sMCText"), QStringLiteral("物料计划进度"), 100},
                            {QStringLiteral("sPCText"), QStringLiteral("生产计划进度"), 110}});
    orderGrid_->setReadOnly(true);
    orderGrid_->setRowSelect(true);
    materialGrid_ = new ui::DataGrid(&materials_, this);
    materialGrid_->setColumns({{QStringLiteral("sCode"), QStringLiteral("物料代码"), 100},
                               {QStringLiteral("sName"), QStringLiteral("物料名称"), 140},
                               {QStringLiteral("fQty"), QStringLiteral("用量"), 80},
                               {QStringLiteral("sUnit"), QStringLiteral("单位"), 50},
                               {QStringLiteral("sColor"), QStringLiteral("颜色"), 60},
                               {QStringLiteral("sSpec"), QStringLiteral("规格"), 100}});
    materialGrid_->setReadOnly(true);
    materialGrid_->setRowSelect(true);

    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(orderGrid_);
    split->addWidget(materialGrid_);
    split->setSizes({320, 220});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 4);
    layout->setMenuBar(core_->toolBar());
    layout->addWidget(split, 1);
    resize(860, 580);

    // products_ is refreshed before orders_ opens, so the code and name lookups of the first rows
    // have data to match.
    ui::guarded(this, [this] {
        products_.refresh();
        orders_.open();
    });
    LookupList::refreshOnActivate(this, {&products_});
    updateActions();
}

void TfrmQueryMaterielDec::updateActions() {
    // An order counts only when the set is active, not empty and its fID is not null.
    const bool has = orders_.isActive() && !orders_.isEmpty() && !orders_.value(QStringLiteral("fID")).isNull();
    // With no order, mc is 0, so the caption falls back to 审核.
    const int mc = has ? flagOf(orders_.value(QStringLiteral("fMCFlag"))) : 0;
    QAction* submit = action(QStringLiteral("acSubmit"));
    // A flag of 2 (purchase requested) locks the action. An unreadable flag (-1) still leaves it
    // enabled, with the caption 审核 because -1 <= 0.
    core_->enable(submit, has && mc < 2);
    submit->setText(mc <= 0 ? QStringLiteral("审核") : QStringLiteral("弃审"));
    submit->setToolTip(submit->text());
    core_->updateNavigation();
}

void TfrmQueryMaterielDec::acSubmitExecute() {
    // Calls made while the action is disabled do nothing, whether they come from a test or
    // elsewhere.
    if (!action(QStringLiteral("acSubmit"))->isEnabled()) return;
    const int id = orders_.value(QStringLiteral("fID")).toInt();
    // A flag of 0 or -1 leads to confirming, which writes "1". A flag of 1 leads to unconfirming,
    // which writes "0". A flag of 2 never gets here because the action is disabled then.
    const bool confirm = flagOf(orders_.value(QStringLiteral("fMCFlag"))) <= 0;
    if (!msg::warningOkCancel(this, confirm ? QStringLiteral("你确定要审核当前生产单的物料需求吗？")
                                            : QStringLiteral("你确定要取消审核当前生产单的物料需求吗？")))
        return;
    ui::guarded(this, [&] {
        {
            // The inner block makes the transaction end before the row is read again. If exec
            // throws, commit is skipped and refreshRow is not reached.
            Transaction t(account());
            account().exec(QStringLiteral("update tProduceOrder set fMCFlag = :f where fID = :id"),
                           {{QStringLiteral("f"), confirm ? QStringLiteral("1") : QStringLiteral("0")},
                            {QStringLiteral("id"), id}});
            t.commit();
        }
        // Reading the row again renews sMCText and the fMCFlag that updateActions tests.
        orders_.refreshRow();
    });
    // Runs even when the confirmation was cancelled or failed inside guarded, so the caption
    // always matches the current flag.
    updateActions();
}

}  // namespace tessor::client
