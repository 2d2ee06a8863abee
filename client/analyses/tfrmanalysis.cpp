#include "client/analyses/tfrmanalysis.h"

#include <QAction>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QVBoxLayout>

#include "client/frameworks/fielddecl.h"
#include "client/frameworks/pickers.h"
#include "client/session/tdmclient.h"
#include "widgets/datagrid.h"
#include "widgets/dataguard.h"
#include "widgets/dateedit.h"
#include "widgets/sumfooter.h"
#include "widgets/waitcursor.h"

namespace tessor::client {

using data::FieldType;
using report::Align;

namespace {

// kMoney is both a display format and a marker: a looked-up column with this format is declared as
// Float.
const QString kMoney = QStringLiteral("0.00");
const QString kDay = QStringLiteral("yyyy-mm-dd");

// col makes a plain column. shown makes a column that looks up result in the given partner list by
// the row's key field.
AnalysisColumn col(const char* field, const QString& label, int width, const QString& format = {}) {
    return {QString::fromLatin1(field), label, width, format, AnalysisParty::None, {}, {}, false};
}
AnalysisColumn shown(const char* field, const QString& label, int width, AnalysisParty list, const char* key,
                     const char* result, const QString& format = {}) {
    return {QString::fromLatin1(field), label, width, format, list, QString::fromLatin1(key), QString::fromLatin1(result), false};
}
ListColumn printed(const char* field, const QString& caption, double width, Align align = Align::Left,
                   const QString& format = {}) {
    return {QString::fromLatin1(field), caption, width, align, format};
}

// The partner kinds' texts: the picker, the panel's source and labels.
struct PartyTexts {
    QString name;  // 客户 / 产品 / 供应商
    QString source;
    QStringList fields;  // the panel's, code and name first
    QStringList labels;
};

// The texts are built once. None gets empty texts, so loops over its fields do nothing.
const PartyTexts& partyTexts(AnalysisParty p) {
    static const PartyTexts customer{
        QStringLiteral("客户"), QStringLiteral("vCustomer"),
        {"fCode", "fName", "fPostCode", "fAreaName", "fAddress", "fTel", "fRelation"},
        {"客户编码：", "客户名称：", "邮   编：", "地区名称：", "地    址：", "电    话：", "联系人："}};
    static const PartyTexts provider{
        QStringLiteral("供应商"), QStringLiteral("vProvider"),
        {"fCode", "fName", "fPostCode", "fAreaName", "fAddress", "fTypeName", "fTel", "fRelation"},
        {"供应商编码：", "供应商名称：", "邮   编：", "地区名称：", "地    址：", "供应商类别：", "电    话：", "联系人："}};
    static const PartyTexts product{QStringLiteral("产品"), QStringLiteral("vProduct"), {"fCode", "fName"},
                                    {"产品编码：", "产品名称："}};
    static const PartyTexts none;
    switch (p) {
    case AnalysisParty::Customer: return customer;
    case AnalysisParty::Provider: return provider;
    case AnalysisParty::Product: return product;
    case AnalysisParty::None: break;
    }
    return none;
}

// The list holds 7 entries indexed by int(Analysis), so the enum's values must run from 0 to 6 as
// assigned here. The two product sums share one procedure and column set, and so do the two
// customer sums.
QList<AnalysisDecl> makeDecls() {
    const auto P = AnalysisParty::Product, C = AnalysisParty::Customer, V = AnalysisParty::Provider;
    const QList<AnalysisColumn> productSums{
        shown("sProductCode", QStringLiteral("产品编码"), 90, P, "fResID", "fCode"),
        shown("sProductName", QStringLiteral("产品名称"), 180, P, "fResID", "fName"),
        col("Qty", QStringLiteral("数量"), 80),
        shown("sProductPrice", QStringLiteral("单价"), 80, P, "fResID", "fPrePrice", kMoney),
        col("Total", QStringLiteral("金额"), 100, kMoney)};
    const QList<ListColumn> productSumsPrinted{printed("sProductCode", QStringLiteral("产品编码"), 30),
                                               printed("sProductName", QStringLiteral("产品名称"), 60),
                                               printed("Qty", QStringLiteral("数         量"), 28, Align::Right),
                                               printed("sProductPrice", QStringLiteral("单      价"), 28, Align::Right, kMoney),
                                               printed("Total", QStringLiteral("金          额"), 34, Align::Right, kMoney)};
    const QList<AnalysisColumn> customerSums{
        shown("sCustomerCode", QStringLiteral("客户代码"), 90, C, "fCustomerID", "fCode"),
        shown("sCustomerName", QStringLiteral("客户名称"), 180, C, "fCustomerID", "fName"),
        col("Qty", QStringLiteral("数量"), 80), col("Total", QStringLiteral("金额"), 100, kMoney)};
    const QString sellDetail = QStringLiteral("psellprodiobycust");
    const QString productSum = QStringLiteral("psellproductsumbycust");
    const QString customerSum = QStringLiteral("psellcustsumbyprod");

    QList<AnalysisDecl> d(7);
    d[int(Analysis::CustomerSellDetail)] = {
        QStringLiteral("客户销售明细表"), QStringLiteral("客户销售明细表"), QStringLiteral("客户销售明细表"), sellDetail,
        QStringLiteral("customerid"), C, true,
        {col("fDate", QStringLiteral("日期"), 90, kDay), col("fNO", QStringLiteral("单号"), 110),
         shown("sProductName", QStringLiteral("产品名称"), 160, P, "fResID", "fName"), col("fDes", QStringLiteral("描述"), 70),
         col("fQty", QStringLiteral("数量"), 70), col("fUnitPrice", QStringLiteral("单价"), 70, kMoney),
         col("fTotal", QStringLiteral("金额"), 90, kMoney)},
        QStringLiteral("fTotal"),
        {printed("fDate", QStringLiteral("日期"), 22, Align::Center, kDay), printed("fNO", QStringLiteral("单号"), 28),
         printed("sProductName", QStringLiteral("产  品  名  称"), 46), printed("fDes", QStringLiteral("描述"), 18),
         printed("fQty", QStringLiteral("数量"), 20, Align::Right), printed("fUnitPrice", QStringLiteral("单价"), 20, Align::Right, kMoney),
         printed("fTotal", QStringLiteral("金额"), 26, Align::Right, kMoney)}};
    d[int(Analysis::ProductSumByOneCustomer)] = {
        QStringLiteral("单一客户销售统计表"), QStringLiteral("单一客户销售统计表"), QStringLiteral("单一客户销售统计表"),
        productSum, QStringLiteral("customerid"), C, false, productSums, QStringLiteral("Total"), productSumsPrinted};
    QList<AnalysisColumn> noPrice = productSums;
    // Column 3 (sProductPrice) is still declared as a field, but it gets no grid column; the
    // printed columns keep it.
    noPrice[3].hidden = true;  // printed, not shown
    // This report binds customerid to partnerId_, but with no partner kind the picker action is
    // hidden and no pick ever sets it.
    d[int(Analysis::ProductSum)] = {QStringLiteral("客户产品汇总表"), QStringLiteral("产品销售汇总表"),
                                    QStringLiteral("产品销售汇总表"), productSum, QStringLiteral("customerid"),
                                    AnalysisParty::None, false, noPrice, QStringLiteral("Total"), productSumsPrinted};
    d[int(Analysis::CustomerSumByOneProduct)] = {
        QStringLiteral("单一产品销售统计表"), QStringLiteral("单一产品销售统计表"), QStringLiteral("单一产品销售统计表"),
        customerSum, QStringLiteral("resid"), P, false, customerSums, QStringLiteral("Total"),
        {printed("sCustomerName", QStringLiteral("客户名称"), 80),
         printed("Qty", QStringLiteral("数           量"), 40, Align::Right),
         printed("Total", QStringLiteral("金            额"), 46, Align::Right, kMoney)}};
    d[int(Analysis::CustomerSum)] = {
        QStringLiteral("产品客户汇总表"), QStringLiteral("客户销售汇总表"), QStringLiteral("客户销售汇总表"), customerSum,
        QStringLiteral("resid"), AnalysisParty::None, false, customerSums, QStringLiteral("Total"),
        {printed("sCustomerName", QStringLiteral("客户名称"), 80), printed("Qty", QStringLiteral("数         量"), 40, Align::Right),
         printed("Total", QStringLiteral("金      额"), 46, Align::Right, kMoney)}};
    d[int(Analysis::ProviderSupplyDetail)] = {
        QStringLiteral("供应商供货明细表"), QStringLiteral("供应商供货明细表"), QStringLiteral("供应商供货明细表"),
        QStringLiteral("pproviderstockio"), QStringLiteral("providerid"), V, true,
        {col("fDate", QStringLiteral("日期"), 90, kDay), col("fNO", QStringLiteral("单号"), 110),
         shown("sProductName", QStringLiteral("产品名称"), 160, P, "fProductID", "fName"),
         col("fNote", QStringLiteral("描述"), 70), col("fQty", QStringLiteral("数量"), 70),
         col("fUnitPrice", QStringLiteral("单价"), 70, kMoney), col("rSumPrice", QStringLiteral("金额"), 90, kMoney)},
        QStringLiteral("rSumPrice"),
        {printed("fDate", QStringLiteral("日期"), 22, Align::Center, kDay), printed("fNO", QStringLiteral("单号"), 28),
         printed("sProductName", QStringLiteral("产  品  名  称"), 46), printed("fNote", QStringLiteral("描述"), 18),
         printed("fQty", QStringLiteral("数量"), 20, Align::Right), printed("fUnitPrice", QStringLiteral("单价"), 20, Align::Right, kMoney),
         printed("rSumPrice", QStringLiteral("金额"), 26, Align::Right, kMoney)}};
    // An empty partner argument leaves the query with only the two dates.
    d[int(Analysis::ProviderSum)] = {
        QStringLiteral("供应商供货汇总"), QStringLiteral("供应商供货汇总表"), QStringLiteral("采购统计表"),
        QStringLiteral("ppurchasesumbyprov"), QString(), AnalysisParty::None, false,
        {shown("sProviderCode", QStringLiteral("供应商代码"), 90, V, "fProvideID", "fCode"),
         shown("sProviderName", QStringLiteral("供应商名称"), 200, V, "fProvideID", "fName"),
         col("Total", QStringLiteral("金额"), 110, kMoney)},
        QStringLiteral("Total"),
        {printed("sProviderName", QStringLiteral("供应商名称"), 90), printed("Total", QStringLiteral("金额"), 40, Align::Right, kMoney)}};
    return d;
}

}  // namespace

const AnalysisDecl& analysisDecl(Analysis analysis) {
    // Built on the first call; later calls return the same entries.
    static const QList<AnalysisDecl> decls = makeDecls();
    return decls[int(analysis)];
}

TfrmAnalysis::TfrmAnalysis(QWidget* owner, const QString& actionName, int moduleId, Analysis analysis)
    : TfrmDetailBase(owner, actionName, moduleId),
      QProducts(Lookup::Products, &TdmClient::instance()->account()),
      QCustomers(Lookup::Customers, &TdmClient::instance()->account()),
      QProviders(Lookup::Providers, &TdmClient::instance()->account()),
      analysis_(analysis) {
    const AnalysisDecl& d = decl();
    setWindowTitle(d.caption);
    lbTitle->setText(d.title);
    // The picker action appears only for reports that have a partner kind.
    accOpen->setVisible(d.partner != AnalysisParty::None);
    // The printed dates start as the window's dates, before any run.
    shownFrom_ = dateFrom();
    shownTo_ = dateTo();

    // a book may hold tens of thousands of each: only the rows shown are read
    for (LookupList* l : {&QProducts, &QCustomers, &QProviders}) l->readOnDemand();
    // Returns nullptr for None; it is only called for columns whose list is not None.
    auto listOf = [this](AnalysisParty p) -> data::RecordSet* {
        switch (p) {
        case AnalysisParty::Product: return &QProducts;
        case AnalysisParty::Customer: return &QCustomers;
        case AnalysisParty::Provider: return &QProviders;
        case AnalysisParty::None: break;
        }
        return nullptr;
    };

    QinfoBase.setObjectName(QStringLiteral("QinfoBase"));
    // the procedure's name and arguments are our own; the values are bound
    QStringList args;
    // For the customer sales detail the query becomes "select * from psellprodiobycust(customerid
    // => :PartnerID, begindate => :BeginDate, enddate => :EndDate)".
    if (!d.partnerArgument.isEmpty()) args << d.partnerArgument + QStringLiteral(" => :PartnerID");
    args << QStringLiteral("begindate => :BeginDate") << QStringLiteral("enddate => :EndDate");
    QinfoBase.setSql(QStringLiteral("select * from %1(%2)").arg(d.procedure, args.join(QStringLiteral(", "))));
    // Typed nulls let the parameters be bound before any partner or day is chosen.
    if (!d.partnerArgument.isEmpty()) QinfoBase.setParam(QStringLiteral("PartnerID"), QVariant(QMetaType(QMetaType::Int)));
    // opened without days: no rows until a period is given
    QinfoBase.setParam(QStringLiteral("BeginDate"), QVariant(QMetaType(QMetaType::QDate)));
    QinfoBase.setParam(QStringLiteral("EndDate"), QVariant(QMetaType(QMetaType::QDate)));

    QList<FieldDecl> fields;
    for (const AnalysisColumn& c : d.columns) {
        FieldDecl f(c.field, c.label);
        if (!c.format.isEmpty()) f.format(c.format);
        if (c.list != AnalysisParty::None) {
            f.shows(c.keyField, listOf(c.list), c.result);
            if (c.format == kMoney) f.type(FieldType::Float);  // a looked-up price shows as money
        }
        // A hidden column is still declared in the query but gets no grid column.
        if (!c.hidden) f.grid(c.width);
        fields << f;
    }
    // Only the provider supply detail sums rSumPrice. It gets a calculated rSumPrice equal to fQty
    // times fUnitPrice on each row, so 4 x 2.50 = 10.00.
    if (d.amountField == QLatin1String("rSumPrice")) {
        QinfoBase.calculatedField(QStringLiteral("rSumPrice"), FieldType::Float);
        QinfoBase.onCalcFields = [](data::CalcRow& row) {
            row.set(QStringLiteral("rSumPrice"),
                    row.value(QStringLiteral("fQty")).toDouble() * row.value(QStringLiteral("fUnitPrice")).toDouble());
        };
    }
    for (const FieldDecl& f : fields) f.declareIn(QinfoBase);
    grid->setColumns(gridColumnsOf(fields));

    if (d.partner != AnalysisParty::None) {
        const PartyTexts& t = partyTexts(d.partner);
        auto* box = new QGridLayout;
        // The address panel shows every label (7 for customers, 8 for providers); otherwise only
        // code and name are shown.
        const int count = d.addressPanel ? int(t.labels.size()) : 2;
        for (int i = 0; i < count; ++i) {
            auto* e = new QLineEdit(this);
            e->setObjectName(QStringLiteral("ed") + t.fields[i].mid(1));
            e->setReadOnly(true);
            e->setFocusPolicy(Qt::NoFocus);
            // Item i sits at row i / 2, with its label in column (i % 2) * 2 and its editor beside
            // it. For i = 3 that is row 1, label in column 2, editor in column 3. The editor's
            // name is "ed" plus the field without its first letter, so fCode becomes edCode.
            box->addWidget(new QLabel(t.labels[i], this), i / 2, (i % 2) * 2);
            box->addWidget(e, i / 2, (i % 2) * 2 + 1);
            panel << e;
        }
        // Only the editor columns stretch, and the second one takes twice the extra width.
        box->setColumnStretch(1, 1);
        box->setColumnStretch(3, 2);
        body()->addLayout(box);
        if (d.addressPanel) resize(800, 560);  // the grid keeps its height under the address lines
    }

    footer = new ui::SumFooter(grid, this);
    footer->setObjectName(QStringLiteral("footer"));
    footer->setCaption(QStringLiteral("合计："));
    footer->addSum(d.amountField, kMoney);
    // The footer is added only when the main layout is a QVBoxLayout.
    if (auto* main = qobject_cast<QVBoxLayout*>(layout())) main->addWidget(footer);

    ui::guarded(this, [this] { QinfoBase.open(); });
    LookupList::refreshOnActivate(this, {&QProducts, &QCustomers, &QProviders});
    updateActions();
}

void TfrmAnalysis::accOpenExecute() {
    const AnalysisParty p = decl().partner;
    if (p == AnalysisParty::None) return;
    // Any partner kind other than product or customer maps to the provider picker.
    const Picker picker = p == AnalysisParty::Product ? Picker::Product
                          : p == AnalysisParty::Customer ? Picker::Customer
                                                         : Picker::Provider;
    partnerPicked(pick(picker, this));
}

bool TfrmAnalysis::partnerPicked(int id) {
    // run comes before the partner is stored, so a failed query keeps the old partner, panel and
    // rows together.
    if (id <= 0) return false;  // nothing picked: the partner and rows shown stay
    if (!run(id)) return false;
    partnerId_ = id;
    showPartner(id);
    return true;
}

// A failed rerun keeps the previous printed dates and rows.
void TfrmAnalysis::datesChanged() { run(partnerId_); }

bool TfrmAnalysis::run(int partner) {
    // Saves every parameter so a failed run can put them all back.
    const QVariantMap before = QinfoBase.params();
    const QDate from = dateFrom(), to = dateTo();
    if (!decl().partnerArgument.isEmpty()) QinfoBase.setParam(QStringLiteral("PartnerID"), partner);
    // A day that is not valid is bound as a typed null date.
    QinfoBase.setParam(QStringLiteral("BeginDate"), from.isValid() ? QVariant(from) : QVariant(QMetaType(QMetaType::QDate)));
    QinfoBase.setParam(QStringLiteral("EndDate"), to.isValid() ? QVariant(to) : QVariant(QMetaType(QMetaType::QDate)));
    ui::WaitCursor wait;
    // a refused run leaves the rows read before: the query fails before they are replaced
    const bool ok = ui::guarded(this, [this] {
        if (QinfoBase.isActive())
            QinfoBase.requery();
        else
            QinfoBase.open();
    });
    if (!ok) {
        // Restores the saved parameters, so the next rerun uses the values of the rows still
        // shown.
        for (auto it = before.cbegin(); it != before.cend(); ++it) QinfoBase.setParam(it.key(), it.value());
        return false;
    }
    // Recorded only on success; buildReport prints these dates.
    shownFrom_ = from;
    shownTo_ = to;
    return true;
}

void TfrmAnalysis::showPartner(int id) {
    const PartyTexts& t = partyTexts(decl().partner);
    partnerTexts_.clear();
    ui::guarded(this, [&] {
        // our own view and column names; the ID is bound
        QSqlQuery q = TdmClient::instance()->account().exec(
            QStringLiteral("select %1 from %2 where fID = :id").arg(t.fields.join(u','), t.source), {{QStringLiteral("id"), id}});
        // If no row matches, the texts stay empty and the panel is cleared.
        if (q.next())
            for (int i = 0; i < t.fields.size(); ++i) partnerTexts_.insert(t.fields[i], q.value(i).toString().trimmed());
    });
    // The panel holds at most as many editors as the partner kind has fields, so every index is
    // valid.
    for (int i = 0; i < panel.size(); ++i) panel[i]->setText(partnerTexts_.value(t.fields[i]));
}

void TfrmAnalysis::buildReport(report::Report& r, const report::DataSource& rows) {
    const AnalysisDecl& d = decl();
    ListReport list;
    list.title = d.reportTitle;
    list.columns = d.reportColumns;
    list.sumField = d.amountField;
    QStringList lines;
    // The code and name line is printed only once a partner has been picked. Full-width spaces
    // separate the two pairs.
    if (d.partner != AnalysisParty::None && partnerId_ > 0) {
        const PartyTexts& t = partyTexts(d.partner);
        lines << QStringLiteral("%1%2　　%3%4").arg(t.labels[0], partnerTexts_.value(QStringLiteral("fCode")), t.labels[1],
                                                   partnerTexts_.value(QStringLiteral("fName")));
    }
    // the days of the rows printed, short dates
    const QString shortDate = QStringLiteral("yyyy-MM-dd");
    // The dates come from the last successful run, not from the date editors.
    lines << QStringLiteral("日期：%1 至 %2").arg(shownFrom_.toString(shortDate), shownTo_.toString(shortDate));
    list.subtitle = lines.join(u'\n');
    buildListReport(r, rows, list);
}

}  // namespace tessor::client
