#pragma once

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>

#include "client/frameworks/listreport.h"
#include "client/frameworks/tfrmdetailbase.h"
#include "client/lookups/lookups.h"

class QLineEdit;

namespace tessor::ui {
class SumFooter;
}

namespace tessor::client {

// The sales and purchase analyses: each shows one procedure of the account book over the
// chosen days, for one partner (picked by 打开) or for all (partner 0).
enum class Analysis {
    CustomerSellDetail,       // 客户销售明细表
    ProductSumByOneCustomer,  // 单一客户销售统计表
    ProductSum,               // 产品销售汇总表, every customer
    CustomerSumByOneProduct,  // 单一产品销售统计表
    CustomerSum,              // 客户销售汇总表, every product
    ProviderSupplyDetail,     // 供应商供货明细表
    ProviderSum,              // 供应商供货汇总表
};

// Whose rows a column looks its text up in, and whom 打开 picks.
enum class AnalysisParty { None, Product, Customer, Provider };

struct AnalysisColumn {
    QString field;
    QString label;
    int width = 80;
    QString format;
    AnalysisParty list = AnalysisParty::None;  // a looked-up text: `result` of the row keyed by `keyField`
    QString keyField;
    QString result;
    bool hidden = false;  // read and printed, not in the grid
};

struct AnalysisDecl {
    QString caption;      // the window's
    QString title;        // the title label's
    QString reportTitle;  // the printed list's
    QString procedure;
    QString partnerArgument;  // the procedure's partner argument; empty: it has none
    AnalysisParty partner = AnalysisParty::None;  // whom 打开 picks; None: all partners, no 打开
    bool addressPanel = false;  // the partner's address lines beside its code and name
    QList<AnalysisColumn> columns;  // the grid's
    QString amountField;            // summed in the footer and the printed list
    QList<ListColumn> reportColumns;
};

const AnalysisDecl& analysisDecl(Analysis analysis);

class TfrmAnalysis : public TfrmDetailBase {
    Q_OBJECT
public:
    TfrmAnalysis(QWidget* owner, const QString& actionName, int moduleId, Analysis analysis);

    Analysis analysis() const { return analysis_; }
    const AnalysisDecl& decl() const { return analysisDecl(analysis_); }

    LookupList QProducts;
    LookupList QCustomers;
    LookupList QProviders;
    ui::SumFooter* footer;
    // The partner panel: code and name, and for a detail window the address lines too,
    // by their labels' order.
    QList<QLineEdit*> panel;

    // The chosen partner's ID; 0 before one is chosen (all partners).
    int partnerId() const { return partnerId_; }
    // The days of the rows shown.
    QDate shownFrom() const { return shownFrom_; }
    QDate shownTo() const { return shownTo_; }

    // 打开: the picker; a positive answer becomes the partner and the rows are read for it.
    void accOpenExecute() override;
    // A positive ID becomes the partner when its rows could be read; anything else
    // keeps the partner and rows shown.
    bool partnerPicked(int id);

protected:
    void datesChanged() override;
    void buildReport(report::Report& r, const report::DataSource& rows) override;

private:
    // Reads the rows of `partner` for the pickers' days. A refusal (an end before the
    // start) is shown and leaves the rows, the partner and the printed days as they were.
    bool run(int partner);
    void showPartner(int id);

    Analysis analysis_;
    int partnerId_ = 0;
    QDate shownFrom_, shownTo_;
    QMap<QString, QString> partnerTexts_;  // fCode, fName, … of the chosen partner
};

}  // namespace tessor::client
