#pragma once

#include "client/frameworks/tfrmbillbase.h"

namespace tessor::client {

class ProduceChoice;

// Quality records (质量记录单, bill type 24) of a running produce order's goods: fabric,
// one line per piece with its defects, and garments, one line per day and work group.
// Never confirmed.
class TfrmQualityCheck : public TfrmBillBase {
    Q_OBJECT
public:
    enum Kind { Fabric, Garment };
    TfrmQualityCheck(QWidget* owner, const QString& actionName, int moduleId, Kind kind);

    static BillDecl billDecl(Kind kind);
    Kind kind() const { return kind_; }
    ProduceChoice* choice() const { return choice_; }

protected:
    void openLists() override;
    void QMasterAfterInsert() override;
    std::vector<std::unique_ptr<report::Report>> reports() override;

private:
    Kind kind_;
    ProduceChoice* choice_;
};

}  // namespace tessor::client
