/*
 * Lists every partner's current balance from the account table, with the partner's code and name
 * looked up in the partner table. It adds a computed balance column, footer sums of the three
 * money columns and a printable list. The constructor builds all of this from the PartnerTexts of
 * its kind and opens both record sets, QNames first, because the code and name columns take their
 * text from it. The two small subclasses only choose the kind and the captions.
 */
#include "client/finance/tfrmaccountpartner.h"

#include <QAction>
#include <QLabel>
#include <QVBoxLayout>

#include "client/frameworks/fielddecl.h"
#include "client/frameworks/listreport.h"
#include "client/session/tdmclient.h"
#include "widgets/datagrid.h"
#include "widgets/dataguard.h"
#include "widgets/dateedit.h"
#include "widgets/sumfooter.h"

namespace tessor::client {

using data::FieldType;

TfrmAccountPartner::TfrmAccountPartner(QWidget* owner, const QString& actionName, int moduleId, PartnerKind kind,
                                       const QString& caption, const QString& title)
    : TfrmDetailBase(owner, actionName, moduleId), QNames(&TdmClient::instance()->account()), kind_(kind) {
    const PartnerTexts& t = partnerTexts(kind);
    const bool customer = kind == PartnerKind::Customer;
    setWindowTitle(caption);
    lbTitle->setText(title);
    // a list of balances as they are now: no period to choose
    accOpen->setVisible(false);
    dtpFrom->setVisible(false);
    dtpTo->setVisible(false);
    // The inherited date-line labels are found by their text, so they stay visible if those label
    // texts change in the base window. lbTitle is skipped even if its text matches.
    for (QLabel* l : findChildren<QLabel*>())
        if (l != lbTitle && (l->text() == QStringLiteral("日期：") || l->text() == QStringLiteral("至"))) l->setVisible(false);

    // QNames holds every partner's fID, fCode and fName. The shows declarations below make sCode
    // and sName display the fCode and fName of the QNames row whose fID equals the account row's
    // partner key.
    QNames.setSql(QStringLiteral("select fID,fCode,fName from %1").arg(t.partnerTable));
    QinfoBase.setObjectName(QStringLiteral("QinfoBase"));
    QinfoBase.setSql(QStringLiteral("select * from %1").arg(t.accountTable));
    const QString money = QStringLiteral("0.00");
    const QList<FieldDecl> fields{
        FieldDecl(QStringLiteral("sCode"), customer ? QStringLiteral("客户代码") : QStringLiteral("供应商编码"))
            .shows(t.partnerKey, &QNames, QStringLiteral("fCode")).grid(90),
        FieldDecl(QStringLiteral("sName"), t.partner + QStringLiteral("名称"))
            .shows(t.partnerKey, &QNames, QStringLiteral("fName")).grid(180),
        FieldDecl(QStringLiteral("fLastDate"), customer ? QStringLiteral("上次收款日期") : QStringLiteral("上次付款日期"))
            .format(QStringLiteral("yyyy-mm-dd")).grid(100),
        FieldDecl(QStringLiteral("fPaySum"), t.paySum).format(money).grid(100),
        FieldDecl(QStringLiteral("fRemain"), t.remain).format(money).grid(100),
        FieldDecl(QStringLiteral("rCalcSum"), t.balance).format(money).grid(100)};
    // rCalcSum is declared as calculated before the fields are declared in QinfoBase. onCalcFields
    // fills it on each row as fPaySum minus fRemain. For example, 500.00 owed with a 120.00 usable
    // deposit shows 380.00.
    QinfoBase.calculatedField(QStringLiteral("rCalcSum"), FieldType::Float);
    for (const FieldDecl& f : fields) f.declareIn(QinfoBase);
    QinfoBase.onCalcFields = [](data::CalcRow& row) {
        row.set(QStringLiteral("rCalcSum"),
                row.value(QStringLiteral("fPaySum")).toDouble() - row.value(QStringLiteral("fRemain")).toDouble());
    };
    grid->setColumns(gridColumnsOf(fields));

    footer = new ui::SumFooter(grid, this);
    footer->setObjectName(QStringLiteral("footer"));
    footer->setCaption(QStringLiteral("合计："));
    for (const char* f : {"fPaySum", "fRemain", "rCalcSum"}) footer->addSum(QString::fromLatin1(f), money);
    // If the inherited layout is not a QVBoxLayout, the footer is created but never placed in the
    // window.
    if (auto* main = qobject_cast<QVBoxLayout*>(layout())) main->addWidget(footer);

    // Both opens run inside ui::guarded, and its result is not checked. updateActions runs whether
    // or not the opens succeeded.
    ui::guarded(this, [this] {
        QNames.open();
        QinfoBase.open();
    });
    updateActions();
}

// The printed list has five columns instead of the grid's six. It has no computed balance column,
// gives fRemain its own caption and totals only fRemain. Its widths are in the list report's
// units, not the grid's pixels.
void TfrmAccountPartner::buildReport(report::Report& r, const report::DataSource& rows) {
    const PartnerTexts& t = partnerTexts(kind_);
    const bool customer = kind_ == PartnerKind::Customer;
    using report::Align;
    ListReport list;
    list.title = customer ? QStringLiteral("客户帐户表") : QStringLiteral("供应商帐户表");
    list.columns = {{QStringLiteral("sCode"), t.partner + QStringLiteral("编码"), 28},
                    {QStringLiteral("sName"), t.partner + QStringLiteral("名称"), 60},
                    {QStringLiteral("fLastDate"), customer ? QStringLiteral("上次收款日期") : QStringLiteral("上次付款日期"),
                     32, Align::Center, QStringLiteral("yyyy-mm-dd")},
                    {QStringLiteral("fPaySum"), t.paySum, 30, Align::Right, QStringLiteral("0.00")},
                    {QStringLiteral("fRemain"), QStringLiteral("余     额"), 30, Align::Right, QStringLiteral("0.00")}};
    list.sumField = QStringLiteral("fRemain");
    buildListReport(r, rows, list);
}

// The subclasses pass only the kind, the window caption and the title line text.
TfrmAccountCustomer::TfrmAccountCustomer(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmAccountPartner(owner, actionName, moduleId, PartnerKind::Customer, QStringLiteral("客户帐户表"),
                         QStringLiteral("客户余额表")) {}

TfrmAccountProvider::TfrmAccountProvider(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmAccountPartner(owner, actionName, moduleId, PartnerKind::Provider, QStringLiteral("供应商帐户表"),
                         QStringLiteral("供应商余额表")) {}

}  // namespace tessor::client
