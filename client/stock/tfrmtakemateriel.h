#pragma once

#include "client/frameworks/tfrmbillbase.h"

class QLineEdit;

namespace tessor::ui {
class LookupCombo;
}

namespace tessor::client {

// The three bills that move materials between a storage and production against a
// running produce order.
enum class MaterielBill {
    Issue,   // 生产领料单 (bill type 10): for one process, guided by the bill of materials
    Supply,  // 补料单 (bill type 11): extra materials, no process, no guidance
    Return,  // 生产回料单 (bill type 12): what production gives back
};

// One class serves the three bill forms and their query windows (TfrmTakeMateriel,
// TfrmSupplyTakeMateriel, TfrmReturnMateriel and their TfrmQuery… variants).
class TfrmTakeMateriel : public TfrmBillBase {
    Q_OBJECT
public:
    TfrmTakeMateriel(QWidget* owner, const QString& actionName, int moduleId, MaterielBill kind,
                     BillVariant variant = BillVariant::Entry);

    data::RecordSet QProduceOrders;  // the produce orders offered (running ones in the bill forms)
    data::RecordSet QProcesses;      // the processes of the bill's produce order
    data::RecordSet QParts;          // the bill-of-materials leaves of the produced product
    data::RecordSet QKeepers;        // storage keepers
    LookupList QStorages, QDepartments;
    ui::LookupCombo* produceCombo = nullptr;
    ui::LookupCombo* processCombo = nullptr;

    MaterielBill kind() const { return kind_; }
    static BillDecl billDecl(MaterielBill kind);

protected:
    void openLists() override;
    void QMasterAfterInsert() override;
    void QMasterBeforePost() override;
    std::vector<std::unique_ptr<report::Report>> reports() override;

private:
    // The process and component lists of the current bill (read again when its produce
    // order or product changed), and its product among the products.
    void syncLists();
    void produceChanged(data::RecordSet& rs);
    void processChanged(data::RecordSet& rs);
    void productChosen(data::RecordSet& rs);
    void checkQty(data::RecordSet& rs, const QVariant& qty);
    QString text(const char* issue, const char* ret) const;

    MaterielBill kind_;
    QVariant listedOrder_;    // the produce order QProcesses holds
    QVariant listedProduct_;  // the product QParts holds
};

}  // namespace tessor::client
