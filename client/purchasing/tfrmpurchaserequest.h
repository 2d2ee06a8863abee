#pragma once

#include "client/frameworks/tfrmbillbase.h"
#include "client/frameworks/tfrmimportbase.h"

namespace tessor::ui {
class LookupCombo;
}

namespace tessor::client {

// A material's stock position and what a purchase request line proposes from it.
struct RequestProposal {
    double need = 0;     // N: what the produce order needs
    double onHand = 0;   // C
    double inWay = 0;    // T: in transit
    double booked = 0;   // U: booked by production, this order included
    double safety = 0;   // S: safety stock
    // The line's figures: in transit (never below 0), usable, and the smaller of the
    // need and the shortage (never below 0).
    double inWayShown() const;
    double usable() const;
    double shortage() const;
    double proposed() const;
};

// Purchase requests (bill type 17): the entry window 采购申请 and the query window
// 请购单查询, one class.
class TfrmPurchaseRequest : public TfrmBillBase {
    Q_OBJECT
public:
    TfrmPurchaseRequest(QWidget* owner, const QString& actionName, int moduleId,
                        BillVariant variant = BillVariant::Entry);

    data::RecordSet QOrders;     // the produce orders offered (open, decomposed ones in the entry window)
    data::RecordSet QMaterials;  // the materials of the request's order with what it needs of each
    data::RecordSet QKeepers;    // the requesters: storage keepers
    ui::LookupCombo* orderCombo = nullptr;

    static BillDecl billDecl();
    // The stock position of `product` for a need of `need`. Throws DbError.
    RequestProposal position(int product, double need);
    // Writes the proposal's figures into the current line.
    static void applyProposal(data::RecordSet& line, const RequestProposal& p);

protected:
    void openLists() override;
    std::vector<std::unique_ptr<report::Report>> reports() override;
    TfrmImportBase* createImport() override;

private:
    void syncMaterials();
    void orderChosen(data::RecordSet& rs);
    void materialChosen(data::RecordSet& rs);
    QVariant listedOrder_;
};

// 导入申购单: an open decomposed produce order into a new request, each of its materials
// a line proposed from the stock position the window lists.
class TfrmImportPurchaseRequest : public TfrmImportBase {
    Q_OBJECT
public:
    explicit TfrmImportPurchaseRequest(TfrmBillBase* target);
    static ImportDecl importDecl();
};

}  // namespace tessor::client
