/*
 * Builds the contract bill window over tContract and its tContractSub lines, and the three printed
 * reports of a contract. The constructor declares the master's fields on two tabbed forms and a
 * ratio page of two model groups, ties the customer fields to the QCustomer lookup through
 * fCustomerID, declares the line grid with its price total, and then calls start(). pickCustomer
 * sets that key from a picker, but only while the master is being edited. reports() returns the
 * contract text, attachment one with the lines and totals, and attachment two with the ratio
 * fields; each is an A4 portrait report fed from QMaster, and attachment one is also fed from
 * QDetail.
 */
#include "client/sales/tfrmcontractmanage.h"

#include <QAction>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QTabWidget>

#include "client/frameworks/pickers.h"
#include "client/session/tdmclient.h"
#include "client/shell/globals.h"
#include "report/recordsetsource.h"
#include "report/report.h"
#include "widgets/datagrid.h"
#include "widgets/dataguard.h"
#include "widgets/fieldlinks.h"
#include "widgets/lookupcombo.h"

namespace tessor::client {

using data::FieldType;
using report::Align;
using report::Band;

// Bill type 7 over tContract and tContractSub. Cancelling a contract voids it: the user is asked
// the question given here and the bill is stamped "已作废". The constructor renames acCounteract to
// "作废" to match.
BillDecl TfrmContractManage::billDecl() {
    BillDecl d;
    d.billType = 7;
    d.masterTable = QStringLiteral("tContract");
    d.lineTable = QStringLiteral("tContractSub");
    d.cancelKind = CancelKind::Void;
    d.voidStamp = QStringLiteral("已作废");
    d.voidQuestion = QStringLiteral("你确定要作废当前合同吗?");
    return d;
}

// The search dialog offers the contract number, a customer chosen from the customer list, date
// ranges for the signing and delivery dates, the earnest as a decimal, and the settlement method
// as free text.
SearchDecl TfrmContractManage::searchDecl() {
    return {QStringLiteral("合同查询"),
            {SearchField::number(QStringLiteral("合 同 号："), QStringLiteral("fNO")),
             SearchField::list(QStringLiteral("客户编码："), QStringLiteral("fCustomerID"), Lookup::Customers),
             SearchField::dates(QStringLiteral("签订日期："), QStringLiteral("fDate")),
             SearchField::dates(QStringLiteral("交货日期："), QStringLiteral("fDeliveryDate")),
             SearchField::decimal(QStringLiteral("订    金："), QStringLiteral("fEarnest")),
             SearchField::text(QStringLiteral("结算方式："), QStringLiteral("fBalanceMethod"))}};
}

// QCustomer is built over the session connection before the body runs, because the field
// declarations and the combo lookup below read from it.
TfrmContractManage::TfrmContractManage(QWidget* owner, const QString& actionName, int moduleId, BillVariant variant)
    : TfrmBillBase(owner, actionName, moduleId, billDecl(), variant),
      QCustomer(Lookup::Customers, &connection()) {
    // The query variant gets the caption "合同查询" and every other variant gets "合同维护". The printed
    // heading "合 同 书" is the same for both.
    setBillCaption(variant == BillVariant::Query ? QStringLiteral("合同查询") : QStringLiteral("合同维护"),
                   QStringLiteral("合 同 书"));
    lblNo->setText(QStringLiteral("合同编号："));
    acCounteract->setText(QStringLiteral("作废"));
    acCounteract->setToolTip(QStringLiteral("作废"));
    setSearch(searchDecl());
    pnlBottom->hide();

    QCustomer.readOnDemand();  // a book may hold tens of thousands of customers
    watchLookup(QCustomer);
    // the pages: 主要内容 (form 1), 其它内容 (form 2), 型号配比
    pages = new QTabWidget(pnlTop);
    pages->setDocumentMode(true);
    // Each page is one numbered header form. The numbers 1 and 2 passed here match the .in(1) and
    // .in(2) of the field declarations below, which is how each field lands on "主要内容" or "其它内容".
    auto form = [this](int number, const QString& caption) {
        auto* page = new QWidget;
        auto* g = new QGridLayout(page);
        g->setHorizontalSpacing(6);
        g->setVerticalSpacing(4);
        addHeaderForm(number, g, Qt::AlignRight | Qt::AlignTop);
        pages->addTab(page, caption);
        return page;
    };
    // The customer widgets are parented to this first page.
    QWidget* main = form(1, QStringLiteral("主要内容"));
    form(2, QStringLiteral("其它内容"));

    customerCombo = new ui::LookupCombo(main);
    // The lookup spec starts from QCustomer's own spec, and only its popup columns are replaced.
    ui::LookupSpec customers = QCustomer.lookupSpec();
    customers.columns = {{QStringLiteral("fCode"), QStringLiteral("编号"), 70},
                         {QStringLiteral("fFullName"), QStringLiteral("名称"), 160}};  // the full name serves
    customerCombo->setLookup(customers);
    // A double click opens the full customer picker as an alternative to choosing from the combo.
    connect(customerCombo, &ui::LookupCombo::doubleClicked, this, &TfrmContractManage::pickCustomer);
    auto* customerName = new QLineEdit(main);
    auto* customerBox = new QWidget(main);
    auto* customerRow = new QHBoxLayout(customerBox);
    customerRow->setContentsMargins(0, 0, 0, 0);
    // The code combo and the name edit share the row in a 2:3 stretch ratio.
    customerRow->addWidget(customerCombo, 2);
    customerRow->addWidget(customerName, 3);
    addHeaderField(0, 0, QStringLiteral("客　　户："), customerBox, 1, 1);

    // Builds a field that shows one column of the QCustomer row whose key is the master's
    // fCustomerID. For example, customer("ftel", "fTel") shows that customer's telephone.
    auto customer = [this](const char* name, const char* column) {
        return FieldDecl(QString::fromLatin1(name)).shows(QStringLiteral("fCustomerID"), &QCustomer,
                                                          QString::fromLatin1(column));
    };
    // A one-line text field with a label, placed on the given form at the given row and column.
    auto line = [](const char* name, const char* label, int form, int row, int column) {
        return FieldDecl(QString::fromLatin1(name)).line(QString::fromUtf8(label)).in(form).at(row, column);
    };
    // A labelled multi-line memo 40 wide. It spans both columns of its row and keeps Enter as a
    // new line in the text.
    auto memo = [](const char* name, const char* label, int form, int row) {
        return FieldDecl(QString::fromLatin1(name)).memo(QString::fromUtf8(label), 40).keepEnter().in(form).at(row, 0, 2);
    };
    // fCustomerID is the only key the user sets for the customer, and it is required. The five
    // customer fields after it only show that customer's columns. fDeliveryDate is also required.
    // fOrderFlag is left for the database to maintain.
    QList<FieldDecl> fields{
        FieldDecl(QStringLiteral("fCustomerID"), QStringLiteral("客户")).type(FieldType::Integer)
            .editor(QString(), customerCombo).required(QStringLiteral("请指定客户！")),
        customer("sCustomerCode", "fCode"),
        customer("sCustomerName", "fFullName").editor(QString(), customerName),
        customer("faddress", "fAddress"),
        customer("ftel", "fTel"),
        customer("fFax", "fFax"),
        line("fQYAdress", "签订地点：", 1, 0, 1),
        FieldDecl(QStringLiteral("fDate"), QStringLiteral("签订时间")).date(QStringLiteral("签订时间：")).in(1).at(1, 0),
        FieldDecl(QStringLiteral("fDeliveryDate"), QStringLiteral("交货期限")).type(FieldType::Date)
            .format(QStringLiteral("yyyy-mm-dd")).date(QStringLiteral("交货期限：")).in(1).at(1, 1)
            .required(QStringLiteral("请指定交货期限！")),
        FieldDecl(QStringLiteral("fEarnest"), QStringLiteral("定金额(%)")).type(FieldType::Decimal)
            .format(QStringLiteral("0.00")).line(QStringLiteral("定金额(%)：")).in(1).at(2, 0),
        line("fDeliveryMethod", "交货期限,方式：", 1, 2, 1),
        line("fBalanceMethod", "结算方式与期限：", 1, 3, 0),
        line("fDeliveryAdress", "交(提)货地点，方式：", 1, 3, 1),
        memo("fQuality", "质量要求技术标准：", 1, 4),
        line("fTransportMethod", "运输方式及费用负担：", 2, 0, 0),
        line("fDissension", "解决合同纠纷的方式：", 2, 0, 1),
        memo("fCasing", "包装标准：", 2, 1),
        memo("fCheck", "验收标准,方法及提出\n异议期限：", 2, 2),
        memo("fOther", "其他约定事项：", 2, 3),
        FieldDecl(QStringLiteral("fOrderFlag")).dbMaintained()};
    // 型号配比: two groups of five models, laid out as a table below
    const QString kinds[][2] = {{QStringLiteral("型号"), QStringLiteral("Type")},
                                {QStringLiteral("规格"), QStringLiteral("Spec")},
                                {QStringLiteral("比例"), QStringLiteral("Scale")}};
    // Builds a ratio field name from the group, the model letter and the kind. For example, ("S",
    // 2, "Spec") gives "fSCSpec".
    auto ratioField = [](const QString& group, int model, const QString& kind) {
        return QStringLiteral("f%1%2%3").arg(group, QChar(u'A' + model), kind);
    };
    // The "S" group appears as "A类" and the "N" group as "B类" on the ratio page.
    const QString groups[] = {QStringLiteral("S"), QStringLiteral("N")};
    for (const QString& group : groups) {
        // Each group declares its scale line, then 3 kinds × 5 models, then its notes line: 17
        // fields per group and 34 in all. None has a label, because the ratio page lays them out
        // itself.
        fields << FieldDecl(group == QLatin1String("S") ? QStringLiteral("fSouthScale") : QStringLiteral("fNorthScale"))
                      .line({});
        for (const auto& kind : kinds)
            for (int c = 0; c < 5; ++c) fields << FieldDecl(ratioField(group, c, kind[1])).line({});
        fields << FieldDecl(group == QLatin1String("S") ? QStringLiteral("fSNotes") : QStringLiteral("fNNotes")).line({});
    }
    declare(fields);

    // Each group box is a grid. Row 0 holds the scale, spanning the five model columns. Row 1
    // holds the letters A to E. Rows 2 to 4 hold the model, spec and ratio. Row 5 holds the notes.
    auto* ratios = new QWidget;
    auto* ratioRow = new QHBoxLayout(ratios);
    for (const QString& group : groups) {
        const bool south = group == QLatin1String("S");
        auto* box = new QGroupBox(south ? QStringLiteral("A类") : QStringLiteral("B类"), ratios);
        auto* bg = new QGridLayout(box);
        bg->setSpacing(3);
        // Fetches a line-edit editor for a field declared by the declare call above.
        auto editor = [&](const QString& field) { return fieldEditor<QLineEdit>(this, field); };
        bg->addWidget(new QLabel(QStringLiteral("比例："), box), 0, 0);
        bg->addWidget(editor(south ? QStringLiteral("fSouthScale") : QStringLiteral("fNorthScale")), 0, 1, 1, 5);
        // The model letters start at column 1 because column 0 holds the row labels.
        for (int c = 0; c < 5; ++c)
            bg->addWidget(new QLabel(QString(QChar(u'A' + c)), box), 1, c + 1, Qt::AlignCenter);
        for (int k = 0; k < 3; ++k) {
            bg->addWidget(new QLabel(kinds[k][0], box), k + 2, 0);
            for (int c = 0; c < 5; ++c) {
                QLineEdit* e = editor(ratioField(group, c, kinds[k][1]));
                e->setMinimumWidth(40);
                bg->addWidget(e, k + 2, c + 1);
            }
        }
        bg->addWidget(new QLabel(QStringLiteral("备注："), box), 5, 0);
        bg->addWidget(editor(south ? QStringLiteral("fSNotes") : QStringLiteral("fNNotes")), 5, 1, 1, 5);
        ratioRow->addWidget(box);
    }
    // The ratio page is added last, so it follows the two form pages.
    pages->addTab(ratios, QStringLiteral("型号配比"));
    // The whole tab widget fills the first cell of the header layout.
    headerLayout()->addWidget(pages, 0, 0);

    declareLines({FieldDecl(QStringLiteral("sCode")).grid(90),
                  FieldDecl(QStringLiteral("sName"), QStringLiteral("产品名称")).grid(150),
                  FieldDecl(QStringLiteral("sUnitsName")).grid(50),
                  FieldDecl(QStringLiteral("fQty")).grid(80),
                  FieldDecl(QStringLiteral("fUnitPrice")).grid(80),
                  FieldDecl(QStringLiteral("rSumPrice")).grid(100, {}, true)});
    // The lines' rSumPrice values are totalled in the footer in the "0.00" format.
    setFooterSums({{QStringLiteral("rSumPrice"), QStringLiteral("0.00")}});
    resize(860, 640);
    SplitterCenter->setSizes({330, 260});
    // start() comes after every field, line, sum and layout declaration above.
    start();
}

// The customer list is the only lookup this window opens.
void TfrmContractManage::openLists() { QCustomer.open(); }

void TfrmContractManage::pickCustomer() {
    // Picking does nothing unless the master record is being edited.
    if (!QMaster.isEditing()) return;
    const int id = pick(Picker::Customer, this);
    // An id of zero or less is ignored and leaves the current customer unchanged.
    if (id <= 0) return;
    ui::guarded(this, [&] {
        QCustomer.ensureKey(id);  // a customer made since the list was read
        QMaster.setValue(QStringLiteral("fCustomerID"), id);
    });
}

// The reports are returned in print order: the contract, then attachment one, then attachment two.
std::vector<std::unique_ptr<report::Report>> TfrmContractManage::reports() {
    std::vector<std::unique_ptr<report::Report>> r;
    r.push_back(contractReport());
    r.push_back(attachment1());
    r.push_back(attachment2());
    return r;
}

namespace {

std::unique_ptr<report::Report> a4(const QString& title) {
    auto r = std::make_unique<report::Report>();
    // Portrait A4 with margins of 18 left and right and 15 top and bottom. The 36 taken by the
    // side margins is what kWidth subtracts.
    r->setPage(report::Paper::A4, report::Orientation::Portrait, report::Margins(18, 15, 18, 15));
    r->setTitle(title);
    r->setFont(QString::fromLatin1(report::DefaultFontFamily), 10.5);
    return r;
}

// The printable width: 210 − 18 − 18 = 174. All three reports' bands are laid out within this
// width.
const double kWidth = 210 - 36;

}  // namespace

std::unique_ptr<report::Report> TfrmContractManage::contractReport() {
    auto r = a4(QStringLiteral("合同书"));
    // The master record's fields serve as the report's parameters. The title and summary fields
    // such as fNO, fQYAdress, faddress and sCustomerName read from them, because the report's data
    // is only the clause table.
    r->setParams(report::RecordSetSource(QMaster, true), 0);
    // the supplier's lines come from the company record
    const ResultTable& company = TdmClient::instance()->companyInfo();
    QString supplier = company.value(0, QStringLiteral("fCompanyName")).toString().trimmed();
    // When the company record's name is empty after trimming, the report's default company name is
    // used instead.
    if (supplier.isEmpty()) supplier = report::companyName();
    r->setParam(QStringLiteral("sSupplier"), supplier);
    r->setParam(QStringLiteral("sSupplierAddress"), company.value(0, QStringLiteral("fAddress")));
    r->setParam(QStringLiteral("sSupplierTel"), company.value(0, QStringLiteral("fTel")));

    // Returns a master field as text. A null value gives an empty string, so a blank clause still
    // prints its heading.
    auto v = [this](const char* field) { return QMaster.value(QString::fromLatin1(field)).toString(); };
    // The body of the contract is a one-column table with one row per clause. Ten of the eleven
    // clauses end with the matching master field, and the detail band prints one row at a time.
    ResultTable clauses;
    clauses.columns = {QStringLiteral("fText")};
    const QStringList texts{
        QStringLiteral("一、产品品种、货号、数量、单价、金额（见附表一）；规格配比（见附表二）。"),
        QStringLiteral("二、质量要求技术标准：") + v("fQuality"),
        QStringLiteral("三、交货期限：") + v("fDeliveryMethod"),
        QStringLiteral("四、交（提）货地点、方式：") + v("fDeliveryAdress"),
        QStringLiteral("五、运输方式及费用负担：") + v("fTransportMethod"),
        QStringLiteral("六、包装标准：") + v("fCasing"),
        QStringLiteral("七、验收标准、方法及提出异议期限：") + v("fCheck"),
        QStringLiteral("八、结算方式与期限：") + v("fBalanceMethod"),
        QStringLiteral("九、解决合同纠纷的方式：") + v("fDissension"),
        QStringLiteral("十、其它约定事项：") + v("fOther"),
        QStringLiteral("十一、本合同一式四份，供需双方各执两份。如有 未尽事宜，双方以传真确认为准。")};
    for (const QString& t : texts) clauses.rows << QVariantList{t};
    r->setData(clauses);

    // The 44-high title band holds the heading across the full width (0 to 12). Below it are three
    // label rows at 18, 25 and 32: supplier with the contract number, the signing place, and buyer
    // with the signing date.
    auto& t = r->band(Band::Title, 44);
    t.text(0, 0, kWidth, 12, QStringLiteral("合  同  书"), Align::Center).size(20).bold();
    t.text(0, 18, 18, 6, QStringLiteral("供  方:"));
    t.field(18, 18, 90, 6, QStringLiteral("sSupplier"));
    t.text(112, 18, 20, 6, QStringLiteral("合同编号:"));
    t.field(132, 18, 42, 6, QStringLiteral("fNO"));
    t.text(112, 25, 20, 6, QStringLiteral("签订地点:"));
    t.field(132, 25, 42, 6, QStringLiteral("fQYAdress")).wrap();
    t.text(0, 32, 18, 6, QStringLiteral("需  方:"));
    t.field(18, 32, 90, 6, QStringLiteral("sCustomerName"));
    t.text(112, 32, 20, 6, QStringLiteral("签订时间："));
    t.field(132, 32, 42, 6, QStringLiteral("fDate")).format(QStringLiteral("yyyy年mm月dd日"));
    // Each clause row is 8 high and grows to fit wrapped text.
    r->band(Band::Detail, 8).field(0, 1, kWidth, 6, QStringLiteral("fText")).grow();

    auto& s = r->band(Band::Summary, 48);
    // The buyer's column starts at 174 / 2 + 4 = 91. This leaves supplier values 91 − 24 = 67 wide
    // and buyer values 174 − 91 − 20 = 63 wide.
    const double right = kWidth / 2 + 4;
    // Pairs with an empty field name print only the label, leaving the rest of that line blank.
    const QString left[][2] = {{QStringLiteral("供方："), QStringLiteral("sSupplier")},
                               {QStringLiteral("地址："), QStringLiteral("sSupplierAddress")},
                               {QStringLiteral("电话："), QStringLiteral("sSupplierTel")},
                               {QStringLiteral("传真："), QString()},
                               {QStringLiteral("委托代表："), QString()}};
    const QString buyer[][2] = {{QStringLiteral("需方："), QStringLiteral("sCustomerName")},
                                {QStringLiteral("地址："), QStringLiteral("faddress")},
                                {QStringLiteral("电话："), QStringLiteral("ftel")},
                                {QStringLiteral("传真："), QStringLiteral("fFax")},
                                {QStringLiteral("委托代表："), QString()}};
    for (int i = 0; i < 5; ++i) {
        // The rows sit at y = 8, 15.5, 23, 30.5 and 38. The last one ends at 44, inside the
        // 48-high summary band.
        const double y = 8 + i * 7.5;
        s.text(0, y, 20, 6, left[i][0]);
        if (!left[i][1].isEmpty()) s.field(20, y, right - 24, 6, left[i][1]);
        s.text(right, y, 20, 6, buyer[i][0]);
        if (!buyer[i][1].isEmpty()) s.field(right + 20, y, kWidth - right - 20, 6, buyer[i][1]);
    }
    return r;
}

std::unique_ptr<report::Report> TfrmContractManage::attachment1() {
    auto r = a4(QStringLiteral("附表一"));
    r->setData(std::make_shared<report::RecordSetSource>(QDetail));
    r->setParams(report::RecordSetSource(QMaster, true), 0);
    // The total is computed once, when the report is built. The expression at the bottom captures
    // this number by value, and the capital-letter wording is also made from it.
    const double total = QDetail.sum(QStringLiteral("rSumPrice"));
    r->setParam(QStringLiteral("sCapital"), moneyInCapitals(total));
    const QString money = QStringLiteral("#,0.00;-#,0.00");

    r->band(Band::Title, 10).text(0, 0, 60, 7, QStringLiteral("附表一：")).bold().size(12);
    struct Col {
        double x, w;
        QString head, field, format;
        Align align;
    };
    // The column widths 30 + 54 + 16 + 24 + 20 + 30 add up to 174, so the boxed table spans the
    // printable width. The header band and the detail band share these x positions.
    const Col cols[] = {{0, 30, QStringLiteral("款    号"), QStringLiteral("sCode"), {}, Align::Left},
                        {30, 54, QStringLiteral("品          名"), QStringLiteral("sName"), {}, Align::Left},
                        {84, 16, QStringLiteral("单位"), QStringLiteral("sUnitsName"), {}, Align::Center},
                        {100, 24, QStringLiteral("数量"), QStringLiteral("fQty"), QStringLiteral("0.00"), Align::Right},
                        {124, 20, QStringLiteral("单价"), QStringLiteral("fUnitPrice"), QStringLiteral(".00"), Align::Right},
                        {144, 30, QStringLiteral("金额"), QStringLiteral("rSumPrice"), money, Align::Right}};
    auto& h = r->band(Band::ColumnHeader, 8);
    auto& d = r->band(Band::Detail, 7);
    for (const Col& c : cols) {
        h.text(c.x, 0, c.w, 8, c.head, Align::Center).boxed().vcenter().bold();
        auto& f = d.field(c.x, 0, c.w, 7, c.field, c.align).boxed().vcenter();
        // Columns with no format print their field as it is.
        if (!c.format.isEmpty()) f.format(c.format);
    }
    auto& s = r->band(Band::Summary, 16);
    // The first summary row boxes "合      计" across the first three columns (0 to 100). Under the
    // quantity and amount columns it sums fQty and rSumPrice. The unit-price cell is left as an
    // empty box.
    s.text(0, 0, 100, 8, QStringLiteral("合      计"), Align::Center).boxed().vcenter().bold();
    s.sum(100, 0, 24, 8, QStringLiteral("fQty"), Align::Right).format(money).boxed().vcenter();
    s.box(124, 0, 20, 8);
    s.sum(144, 0, 30, 8, QStringLiteral("rSumPrice"), Align::Right).format(money).boxed().vcenter();
    // The second summary row labels the first column, then boxes the remaining 144. Inside that
    // box are the amount in capital letters (56 to 144) and the captured total in the last column.
    s.text(0, 8, 30, 8, QStringLiteral("总  金  额"), Align::Center).boxed().vcenter().bold();
    s.box(30, 8, 144, 8);
    s.text(32, 8, 24, 8, QStringLiteral("人民币大写:")).vcenter();
    s.field(56, 8, 88, 8, QStringLiteral("sCapital")).vcenter();
    s.expr(144, 8, 29, 8, [total](const report::Context&) { return total; }, Align::Right)
        .format(QStringLiteral("￥#,0.00;(￥#,0.00)"))
        .vcenter();
    return r;
}

std::unique_ptr<report::Report> TfrmContractManage::attachment2() {
    auto r = a4(QStringLiteral("附表二"));
    // The master record is the data, so the 100-high detail band lays out its ratio fields.
    r->setData(std::make_shared<report::RecordSetSource>(QMaster, true));
    auto& t = r->band(Band::Title, 18);
    t.text(0, 0, 60, 7, QStringLiteral("附表二:")).bold().size(12);
    t.text(0, 9, 80, 7, QStringLiteral("成衣/领片规格配比:")).bold();
    auto& d = r->band(Band::Detail, 100);
    // A 24-wide label column plus 5 model columns of 30 gives 24 + 150 = 174, the full width.
    const double lw = 24, cw = 30;
    for (int g = 0; g < 2; ++g) {
        // The two groups occupy 50 each: the "S" group starts at 0 and the "N" group at 50. Within
        // a group, the scale is at +0, the letter row at +8, the three kind rows at +15, +22 and
        // +29, and the notes at +38.
        const double y0 = g * 50;
        const QString group = g == 0 ? QStringLiteral("S") : QStringLiteral("N");
        d.text(0, y0, 10, 7, g == 0 ? QStringLiteral("A：") : QStringLiteral("B：")).bold();
        d.field(10, y0, 100, 7, g == 0 ? QStringLiteral("fSouthScale") : QStringLiteral("fNorthScale"));
        const QString rows[][2] = {{QStringLiteral("型  号"), QStringLiteral("Type")},
                                   {QStringLiteral("规  格"), QStringLiteral("Size")},
                                   {QStringLiteral("比  例"), QStringLiteral("Scale")}};
        d.box(0, y0 + 8, lw, 7);
        for (int c = 0; c < 5; ++c)
            d.text(lw + c * cw, y0 + 8, cw, 7, QString(QChar(u'A' + c)), Align::Center).boxed().vcenter().bold();
        for (int k = 0; k < 3; ++k) {
            const double y = y0 + 15 + k * 7;
            d.text(0, y, lw, 7, rows[k][0], Align::Center).boxed().vcenter();
            for (int c = 0; c < 5; ++c)
                d.field(lw + c * cw, y, cw, 7, QStringLiteral("f%1%2%3").arg(group, QChar(u'A' + c), rows[k][1]),
                        Align::Center)
                    .boxed()
                    .vcenter();
        }
        d.text(0, y0 + 38, 14, 7, QStringLiteral("备注：")).vcenter();
        // The notes field runs from 14 to the table's right edge: 24 + 150 − 14 = 160 wide.
        d.field(14, y0 + 38, lw + 5 * cw - 14, 7, g == 0 ? QStringLiteral("fSNotes") : QStringLiteral("fNNotes"))
            .vcenter();
    }
    return r;
}

}  // namespace tessor::client
