#pragma once

#include "client/frameworks/tfrmbillbase.h"

class QGroupBox;

namespace tessor::client {

class ProduceChoice;

// Product flow cards (产品流转卡, bill type 25): one batch of a running produce order,
// a header only, never confirmed; four department blocks of measurements, each signed
// by its department with a date and a checker.
class TfrmProduceFlowCard : public TfrmBillBase {
    Q_OBJECT
public:
    TfrmProduceFlowCard(QWidget* owner, const QString& actionName, int moduleId);

    static BillDecl billDecl();
    ProduceChoice* choice() const { return choice_; }
    QGroupBox* block(int i) const { return blocks_[i]; }  // 0 sales … 3 quality

protected:
    void openLists() override;
    void QMasterAfterInsert() override;
    std::vector<std::unique_ptr<report::Report>> reports() override;

private:
    ProduceChoice* choice_;
    QGroupBox* blocks_[4] = {};
};

}  // namespace tessor::client
