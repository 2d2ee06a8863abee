/*
 * Declares the four money bills (receipts, payments and the two partner charge bills) and their
 * query windows through one class whose bill kind picks the texts, the partner table and the
 * fields. The constructor builds the search dialog, then declares the header and then starts the
 * form. Choosing a partner copies its outstanding amount and usable deposit from the account table
 * into the bill. The payment type and the calculated fields derive the remaining amounts. Checks
 * on field change and before posting keep the settled amount within the bill's amount and the
 * deposit. Only receipts and payments get a printed bill form.
 */
#include "client/finance/tfrmpayment.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSqlQuery>

#include "client/frameworks/billform.h"
#include "client/frameworks/values.h"
#include "widgets/lookupcombo.h"

namespace tessor::client {

using data::FieldType;
using data::RecordSet;

namespace {

QString u8(const char* s) { return QString::fromUtf8(s); }

// One bill kind's table name and window texts, picked by textsOf.
struct Texts {
    const char* table;
    const char* caption;  // the bill form's
    const char* query;    // its query window's
    const char* panel;    // the title on its panel and its form
    const char* search;   // its search dialog's caption
};

// Each case returns a full set of texts. The empty set after the switch is only reached by a value
// outside the four kinds.
Texts textsOf(MoneyBill k) {
    switch (k) {
        case MoneyBill::Receipt: return {"tPayCustomer", "收款单", "收款单查询", "收 款 单", "收款单查询"};
        case MoneyBill::Payment: return {"tPayProvider", "付款单", "付款单查询", "付 款 单", "付款单查询"};
        case MoneyBill::CustomerCharge:
            return {"tChargeCustomer", "客户费用单", "客户费用单查询", "客户费用单", "费用单查找"};
        case MoneyBill::ProviderCharge:
            return {"tChargeProvider", "供应商费用单", "供应商费用单查询", "供应商费用单", "费用单查找"};
    }
    return {};
}

int billTypeOf(MoneyBill k) {
    switch (k) {
        case MoneyBill::Receipt: return 16;
        case MoneyBill::Payment: return 15;
        case MoneyBill::CustomerCharge: return 21;
        case MoneyBill::ProviderCharge: return 20;
    }
    return 0;
}

// The customer side is the receipt and the customer charge. The payment side is the receipt and
// the payment, so the two charge bills are never payments.
bool isCustomer(MoneyBill k) { return k == MoneyBill::Receipt || k == MoneyBill::CustomerCharge; }
bool isPayment(MoneyBill k) { return k == MoneyBill::Receipt || k == MoneyBill::Payment; }

// The receipt's word and the payment's for the same thing.
QString say(MoneyBill k, const char* receipt, const char* payment) {
    // The choice goes by isCustomer, so a customer charge takes the receipt's word and a provider
    // charge takes the payment's.
    return u8(isCustomer(k) ? receipt : payment);
}

// Stored value "0" is the ordinary bill and "1" is the advance. QMasterAfterInsert, typeChosen and
// the sPayType calculation all key on these two strings.
QList<ui::ComboItem> typeItems(MoneyBill k) {
    return {{say(k, "收款单", "付款单"), QStringLiteral("0")}, {say(k, "预收款单", "预付款单"), QStringLiteral("1")}};
}

// Only the bill type and the master table are filled here. TfrmPaymentBase::paymentDecl turns them
// into the declaration handed to the base constructor.
BillDecl billDeclOf(MoneyBill k) {
    BillDecl d;
    d.billType = billTypeOf(k);
    d.masterTable = u8(textsOf(k).table);
    return TfrmPaymentBase::paymentDecl(d);
}

double number(const RecordSet& rs, const char* field) { return rs.number(QString::fromLatin1(field)); }

}  // namespace

// Customer kinds key the bill on fCustomerID and the rest on fProviderID. The header, the picker
// and partnerChosen all use this one name.
QString TfrmPaymentCustomer::partnerField() const {
    return customer() ? QStringLiteral("fCustomerID") : QStringLiteral("fProviderID");
}

// The fields come in a fixed order: number, partner, the type (payment bills only), two date
// ranges, two users and the amount. Charges label the amount "费 用 额：".
SearchDecl TfrmPaymentCustomer::searchDecl(MoneyBill kind) {
    const bool c = isCustomer(kind);
    SearchDecl d;
    d.caption = u8(textsOf(kind).search);
    d.fields << SearchField::number(QStringLiteral("单　　号："), QStringLiteral("fNO"))
             << SearchField::list(c ? QStringLiteral("客户编码：") : QStringLiteral("供应商编码："),
                                  c ? QStringLiteral("fCustomerID") : QStringLiteral("fProviderID"),
                                  c ? QStringLiteral("select fID,fCode,fName from tCustomer order by fCode")
                                    : QStringLiteral("select fID,fCode,fName from tProvider order by fCode"),
                                  QStringLiteral("fCode"),
                                  {{QStringLiteral("fCode"), QStringLiteral("编码"), 70},
                                   {QStringLiteral("fName"), QStringLiteral("名称"), 140}});
    if (isPayment(kind))
        d.fields << SearchField::choice(say(kind, "收款类型：", "付款类型："), QStringLiteral("fPayType"), typeItems(kind));
    d.fields << SearchField::dates(QStringLiteral("制单日期："), QStringLiteral("fDate"))
             << SearchField::dates(QStringLiteral("审核日期："), QStringLiteral("fSubmitDate"))
             << SearchField::text(QStringLiteral("制 单 人："), QStringLiteral("fMaker"))
             << SearchField::text(QStringLiteral("审 核 人："), QStringLiteral("fSubmitUser"))
             // the receipt's range is the only one whose "from" does not fill "to"
             << SearchField::amounts(isPayment(kind) ? say(kind, "收款总额：", "付款总额：") : QStringLiteral("费 用 额："),
                                     QStringLiteral("fSum"), kind != MoneyBill::Receipt);
    return d;
}

// QPartners reads customers or providers by kind. Both lists are member-initialised before the
// body, because declareHeader takes their lookup specs.
TfrmPaymentCustomer::TfrmPaymentCustomer(QWidget* owner, const QString& actionName, int moduleId, MoneyBill kind,
                                         BillVariant variant)
    : TfrmPaymentBase(owner, actionName, moduleId, billDeclOf(kind), variant),
      QPartners(isCustomer(kind) ? Lookup::Customers : Lookup::Providers, &connection()),
      QCashiers(Lookup::Cashiers, &connection()),
      kind_(kind) {
    const bool query = variant == BillVariant::Query;
    const Texts t = textsOf(kind);
    // The query variant gets the query caption, and both variants share the panel title.
    setBillCaption(u8(query ? t.query : t.caption), u8(t.panel));
    setSearch(searchDecl(kind));
    QPartners.readOnDemand();
    watchLookup(QPartners);
    watchLookup(QCashiers);
    // The header is declared before start(), after the lists are watched.
    declareHeader();
    // the query windows only look: no confirming there; a charge has no printed form
    if (query) showActions({QStringLiteral("acConfirm")}, false);
    if (!payment()) showActions({QStringLiteral("acPrint")}, false);
    start();
}

// Declares the header fields and their editors. Payment bills lay out rows 0 to 6 and charges rows
// 0 to 2. The cashier and the remarks then go on the two rows that follow.
void TfrmPaymentCustomer::declareHeader() {
    const MoneyBill k = kind_;
    // The field's display name is the label without the full-width colon and spaces, so "费 用 额："
    // becomes "费用额". Each amount is decimal with two places.
    auto money = [](const QString& field, const QString& label) {
        return FieldDecl(field, QString(label).remove(u'：').remove(u' ')).type(FieldType::Decimal)
            .format(QStringLiteral("0.00")).line(label);
    };
    // Every field passed through shown is made read-only once declare has created its editor.
    QStringList shownFields;  // the client fills them; the clerk reads them
    auto shown = [&](const QString& field, const QString& label) {
        shownFields << field;
        return money(field, label);
    };

    auto* combo = new ui::LookupCombo(pnlTop);
    combo->setLookup(QPartners.lookupSpec());
    // A double-click opens the customer or provider picker and writes the choice into the partner
    // field.
    connect(combo, &ui::LookupCombo::doubleClicked, this, [this] {
        pickInto(customer() ? Picker::Customer : Picker::Provider, QPartners, partnerField());
    });
    auto* name = new QLineEdit(pnlTop);
    name->setReadOnly(true);
    auto* box = new QWidget(pnlTop);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    // Code combo and read-only name share one row, stretched 2 to 3.
    row->addWidget(combo, 2);
    row->addWidget(name, 3);

    ui::LookupSpec cashiers = QCashiers.lookupSpec();
    cashiers.allowClear = true;
    const QString partner = partnerField();
    // The order matters. Indexes 3 and 4 are the cashier and the remarks, and they are moved to
    // their final rows after the kind-specific fields are appended.
    QList<FieldDecl> header{
        FieldDecl(partner, say(k, "客户", "供应商")).type(FieldType::Integer).editor(QString(), combo)
            .required(say(k, "请指定客户！", "请指定供应商！"), true)
            .onChange([this](RecordSet& rs) { partnerChosen(rs); }),
        FieldDecl(customer() ? QStringLiteral("sCustomerCode") : QStringLiteral("sProviderCode"))
            .shows(partner, &QPartners, QStringLiteral("fCode")),
        FieldDecl(customer() ? QStringLiteral("sCustomerName") : QStringLiteral("sProviderName"))
            .shows(partner, &QPartners, QStringLiteral("fName")).editor(QString(), name),
        FieldDecl(QStringLiteral("fCashier"), QStringLiteral("出纳员")).size(50)
            .lookup(QStringLiteral("出 纳 员："), cashiers),
        FieldDecl(QStringLiteral("fRemarks"), QStringLiteral("备注")).size(200).memo(QStringLiteral("备　　注："), 44)
            .keepEnter()};
    int r = 0;
    if (payment()) {
        QMaster.calculatedField(QStringLiteral("rCurrentlyRemain"), FieldType::Float);
        QMaster.calculatedField(QStringLiteral("rCurrentlyPaySum"), FieldType::Float);
        QMaster.calculatedField(QStringLiteral("rFactPaySum"), FieldType::Float);
        QMaster.calculatedField(QStringLiteral("sPayType"), FieldType::String);
        QMaster.calculatedField(QStringLiteral("sUseRemain"), FieldType::String);
        // Derived amounts, with an example: usable deposit 100, bill amount 500, settled 450 and
        // outstanding 1000. Remaining deposit is 100+500−450=150. Remaining outstanding is
        // 1000−450=550. Actual due is 1000−100=900.
        QMaster.onCalcFields.add([k](data::CalcRow& row) {
            auto n = [&](const char* f) { return row.value(QString::fromLatin1(f)).toDouble(); };
            // the type as the printed form names it
            row.set(QStringLiteral("sPayType"), row.value(QStringLiteral("fPayType")).toString() == QStringLiteral("1")
                                                    ? say(k, "预收款单", "预付款单")
                                                    : say(k, "收款单", "付款单"));
            row.set(QStringLiteral("rCurrentlyRemain"), n("fCanUseRemain") + n("fSum") - n("fPaySum"));
            row.set(QStringLiteral("rCurrentlyPaySum"), n("fMustPaySum") - n("fPaySum"));
            row.set(QStringLiteral("rFactPaySum"), n("fMustPaySum") - n("fCanUseRemain"));
            row.set(QStringLiteral("sUseRemain"), n("fUseRemain") != 0 ? QStringLiteral("是") : QStringLiteral("否"));
        });
        addHeaderField(1, 0, say(k, "客户名称：", "供应商名称："), box, 2);
        header << FieldDecl(QStringLiteral("fPayType"), say(k, "收款类型", "付款类型")).size(1)
                      .combo(say(k, "收款类型：", "付款类型："), typeItems(k)).at(0, 0)
                      .onChange([this](RecordSet&) { typeChosen(); })
               << shown(QStringLiteral("fMustPaySum"), say(k, "应收货款：", "应付货款：")).at(2, 0)
               << shown(QStringLiteral("fCanUseRemain"), say(k, "可用定金：", "可用订金：")).at(2, 1)
               << FieldDecl(QStringLiteral("fUseRemain")).type(FieldType::Integer)
                      .check(say(k, "使用定金：", "使用订金："), QStringLiteral("是否")).at(3, 0)
               << shown(QStringLiteral("rFactPaySum"), say(k, "实际应收款：", "实际应付款：")).at(3, 1)
               << money(QStringLiteral("fSum"), say(k, "本次收款额：", "本次付款额：")).minimum(0).at(4, 0)
               << money(QStringLiteral("fPaySum"), say(k, "冲应收货款：", "冲应付货款：")).minimum(0).at(4, 1)
               << shown(QStringLiteral("rCurrentlyPaySum"), say(k, "剩余应收：", "剩余应付：")).at(5, 0)
               << shown(QStringLiteral("rCurrentlyRemain"), say(k, "剩余定金：", "剩余订金：")).at(5, 1)
               << FieldDecl(QStringLiteral("fPayMode"), say(k, "收款方式", "付款方式")).size(50)
                      .line(say(k, "收款方式：", "付款方式：")).at(6, 0)
               << FieldDecl(QStringLiteral("fPaySource"), QStringLiteral("款项来源")).size(50)
                      .line(QStringLiteral("款项来源：")).at(6, 1)
               << FieldDecl(QStringLiteral("fRemain")).type(FieldType::Decimal).dbMaintained().hidden();
        r = 7;
        // A settled amount above the outstanding amount fails as it is entered. A blank value
        // passes.
        QMaster.field(QStringLiteral("fPaySum")).validate([this](RecordSet& rs, const QVariant& v) {
            if (!blank(v) && v.toDouble() > number(rs, "fMustPaySum"))
                throw data::DataError(say(kind_, "'冲应收额'不能大于'应收总额'！", "'冲应付额'不能大于'应付总额'！"));
        });
    } else {
        addHeaderField(0, 0, say(k, "客户名称：", "供应商名称："), box, 2);
        header << shown(QStringLiteral("fMustPaySum"), say(k, "应收总额：", "应付总额：")).at(1, 0)
               << shown(QStringLiteral("fCanUseRemain"), QStringLiteral("可用余额：")).at(1, 1)
               << money(QStringLiteral("fSum"), QStringLiteral("费 用 额：")).at(2, 0)
               << FieldDecl(QStringLiteral("fDescription"), QStringLiteral("费用内容")).size(50)
                      .line(QStringLiteral("费用内容：")).at(2, 1);
        r = 3;
    }
    // r is the first row free after the kind's layout: 7 for payments, 3 for charges.
    header[3].at(r, 0);
    header[4].at(r + 1, 0, 2);
    declare(header);
    for (const QString& f : shownFields)
        if (auto* e = fieldEditor<QLineEdit>(this, f)) e->setReadOnly(true);

    // A typed partner ID must exist in QPartners. A blank value passes here and is left to the
    // required check.
    QMaster.field(partner).validate([this](RecordSet&, const QVariant& v) {
        if (!blank(v) && !QPartners.ensureKey(v))
            throw data::DataError(say(kind_, "无此客户！", "无此供应商！"));
    });
}

void TfrmPaymentCustomer::openLists() {
    QPartners.open();
    QCashiers.open();
}

// Charges have no type or deposit. A new payment bill starts as an ordinary bill that does not use
// the deposit.
void TfrmPaymentCustomer::QMasterAfterInsert() {
    if (!payment()) return;
    QMaster.setValue(QStringLiteral("fPayType"), QStringLiteral("0"));
    QMaster.setValue(QStringLiteral("fUseRemain"), 0);
}

// A blank partner, or one with no row in tAccountC or tAccountP, gives both amounts 0. Otherwise
// the account's fPaySum becomes the outstanding amount and its fRemain becomes the usable deposit.
// These are copied once, at the time of the change.
void TfrmPaymentCustomer::partnerChosen(RecordSet& rs) {
    const QVariant partner = rs.value(partnerField());
    QVariant paySum = 0, remain = 0;  // a partner without an account row
    if (!blank(partner)) {
        QSqlQuery q = connection().exec(
            customer() ? QStringLiteral("Select fPaySum,fRemain from tAccountC where fCustomerID=:id")
                       : QStringLiteral("Select fPaySum,fRemain from tAccountP where fProviderID=:id"),
            {{QStringLiteral("id"), partner.toInt()}});
        if (q.next()) {
            paySum = q.value(0);
            remain = q.value(1);
        }
    }
    rs.setValue(QStringLiteral("fMustPaySum"), paySum);
    rs.setValue(QStringLiteral("fCanUseRemain"), remain);
}

// Any stored value other than "0" counts as an advance. Switching back to "0" re-enables both
// editors but leaves their values at zero.
void TfrmPaymentCustomer::typeChosen() {
    // an advance settles nothing and draws on no deposit
    const bool advance = QMaster.value(QStringLiteral("fPayType")).toString() != QStringLiteral("0");
    if (advance) {
        QMaster.setValue(QStringLiteral("fPaySum"), 0);
        QMaster.setValue(QStringLiteral("fUseRemain"), 0);
    }
    if (auto* e = fieldEditor<QLineEdit>(this, QStringLiteral("fPaySum"))) e->setEnabled(!advance);
    if (auto* c = fieldEditor<QCheckBox>(this, QStringLiteral("fUseRemain"))) c->setEnabled(!advance);
}

// Charges skip the check. With the deposit used, the bill may settle up to the deposit plus the
// bill amount: deposit 100 and amount 300 allow 400, so settling 450 fails. Without the deposit,
// it may settle only up to the bill amount.
void TfrmPaymentCustomer::QMasterBeforePost() {
    if (!payment()) return;
    const double settle = number(QMaster, "fPaySum"), sum = number(QMaster, "fSum");
    if (QMaster.value(QStringLiteral("fUseRemain")).toInt() != 0) {
        if (number(QMaster, "fCanUseRemain") + sum < settle)
            throw data::DataError(customer()
                                      ? u8("<冲应收额>不能大于<可用总额>！\r\n可用总额=可用余额+本次收款额")
                                      : u8("<冲应付额>不能大于<可用总额>！\r\n可用总额= 可用余额+本次付款额"));
    } else if (sum < settle) {
        throw data::DataError(say(kind_, "<冲应收额>不能大于<本次收款额>！", "<冲应付额>不能大于<本次付款额>！"));
    }
}

// Charges return no report, which matches the hidden print action. The form is built from QMaster
// alone.
std::vector<std::unique_ptr<report::Report>> TfrmPaymentCustomer::reports() {
    std::vector<std::unique_ptr<report::Report>> reports;
    if (!payment()) return reports;
    // Date and two-place amount formats for the header values that carry one.
    const QString date = QStringLiteral("yyyy-mm-dd"), amount = QStringLiteral("0.00");
    const bool c = customer();
    BillForm form;
    form.title = u8(textsOf(kind_).panel);
    form.company = true;
    form.headerHeight = 56;
    // Every entry is a header value in three columns, each value placed right after its label.
    // sUseRemain and sPayType come from the calculated fields declared in declareHeader.
    form.values = {{130, 12, 12, 55, QStringLiteral("单号："), QStringLiteral("fNO")},
                   {0, 20, 22, 40, say(kind_, "客户编号：", "供应商编号："),
                    c ? QStringLiteral("sCustomerCode") : QStringLiteral("sProviderCode")},
                   {68, 20, 22, 105, say(kind_, "客户名称：", "供应商名称："),
                    c ? QStringLiteral("sCustomerName") : QStringLiteral("sProviderName")},
                   {0, 27, 22, 40, say(kind_, "收款类型：", "付款类型："), QStringLiteral("sPayType")},
                   {130, 27, 20, 47, QStringLiteral("可用余额："), QStringLiteral("fCanUseRemain"), amount},
                   {0, 34, 22, 40, say(kind_, "应收总额：", "应付总额："), QStringLiteral("fMustPaySum"), amount},
                   {68, 34, 22, 40, say(kind_, "收款方式：", "付款方式："), QStringLiteral("fPayMode")},
                   {130, 34, 20, 47, QStringLiteral("本次余额："), QStringLiteral("fRemain"), amount},
                   {0, 41, 22, 40, say(kind_, "收款总额：", "付款总额："), QStringLiteral("fSum"), amount},
                   {68, 41, 22, 40, QStringLiteral("使用余额："), QStringLiteral("sUseRemain")},
                   {130, 41, 20, 47, QStringLiteral("款项来源："), QStringLiteral("fPaySource")},
                   {0, 48, 22, 40, QStringLiteral("制单日期："), QStringLiteral("fDate"), date},
                   {68, 48, 22, 40, QStringLiteral("出 纳 员："), QStringLiteral("fCashier")},
                   {130, 48, 20, 47, QStringLiteral("审核日期："), QStringLiteral("fSubmitDate"), date}};
    // The form has no columns and no total. billFormReport then prints the header once, with only
    // the two signature lines in the summary.
    form.sumField.clear();
    form.signs = {{QStringLiteral("制 单 人："), QStringLiteral("fMaker")},
                  {QStringLiteral("审 核 人："), QStringLiteral("fSubmitUser")}};
    form.signLabelWidth = 20;
    reports.push_back(billFormReport(form, QMaster, QMaster));
    return reports;
}

}  // namespace tessor::client
