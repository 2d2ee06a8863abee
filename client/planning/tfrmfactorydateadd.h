#pragma once

#include <QDate>

#include "client/frameworks/tfrmdailogbase.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QWidget;

namespace tessor::ui {
class DateEdit;
}

namespace tessor::client {

// The calendar's batch dialog: adds a period, copies a year or deletes a period through
// pCalendarEdit, asking first where rows would be replaced or removed. Closes with OK
// once the procedure ran; a refusal or a failure leaves it open.
class TfrmFactoryDateAdd : public TfrmDailogBase {
    Q_OBJECT
public:
    explicit TfrmFactoryDateAdd(QWidget* owner);

    // the operations
    QRadioButton* rbAdd;     // "批量增加"
    QRadioButton* rbCopy;    // "年度复制"
    QRadioButton* rbDelete;  // "批量删除"
    QWidget* pnlAdd;
    QWidget* pnlCopy;
    QWidget* pnlDelete;
    // batch add
    ui::DateEdit* dtAddBegin;
    ui::DateEdit* dtAddEnd;
    QSpinBox* seWorkTime;
    QSpinBox* seMaxTime;
    QCheckBox* cbSaturday;
    QCheckBox* cbSunday;
    // copy a year
    QComboBox* cbSourceYear;
    QSpinBox* seTargetYear;
    // batch delete
    ui::DateEdit* dtDelBegin;
    ui::DateEdit* dtDelEnd;
    QPushButton* btnOk;
    QPushButton* btnCancel;

    // "确定": the chosen operation's checks and questions, then the call.
    void btnOkClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showPanel();
    void readSourceYears();
    bool batchAdd();
    bool copyYear();
    bool batchDelete();
    void callEdit(int type, const QDate& begin, const QDate& end, bool saturday, bool sunday, int maxTime,
                  int workTime);

    QDate addBeginShown_;
};

}  // namespace tessor::client
