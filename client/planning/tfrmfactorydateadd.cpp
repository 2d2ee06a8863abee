/*
 * Builds the calendar's batch dialog, in which three radio buttons switch between panels for
 * adding a period, copying a year and deleting a period. OK passes control to the checked
 * operation. That operation makes its checks and asks its questions, then has callEdit send the
 * operation code 1, 2 or 3 and its dates and hours to pCalendarEdit inside a transaction. The list
 * of source years is read from tCalendar again at every showing. The dialog is accepted only when
 * the chosen operation returns true, which leaves it open after a refusal, a cancelled question or
 * an error.
 */
#include "client/planning/tfrmfactorydateadd.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QVBoxLayout>

#include "client/session/tdmclient.h"
#include "database/proccall.h"
#include "dataset/errors.h"
#include "widgets/dataguard.h"
#include "widgets/dateedit.h"
#include "widgets/msgbox.h"
#include "widgets/waitcursor.h"

namespace tessor::client {

namespace {

// The session's database connection, used for the counts, the year list and the procedure call.
Connection& account() { return TdmClient::instance()->account(); }

QSpinBox* hoursSpin(QWidget* parent, int value) {
    auto* spin = new QSpinBox(parent);
    // Both hour fields are kept within 0 to 24.
    spin->setRange(0, 24);
    spin->setValue(value);
    return spin;
}

// "日期" first day "至" last day
QWidget* periodRow(QWidget* parent, ui::DateEdit* begin, ui::DateEdit* end) {
    // The row has no margins, so the two date editors line up with the form's other fields.
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(begin);
    h->addWidget(new QLabel(QStringLiteral("至"), row));
    h->addWidget(end);
    return row;
}

}  // namespace

TfrmFactoryDateAdd::TfrmFactoryDateAdd(QWidget* owner) : TfrmDailogBase(owner) {
    setWindowTitle(QStringLiteral("工厂日志批增"));
    // made once with the calendar window: closing hides it
    setAttribute(Qt::WA_DeleteOnClose, false);

    rbAdd = new QRadioButton(QStringLiteral("批量增加"), this);
    rbCopy = new QRadioButton(QStringLiteral("年度复制"), this);
    rbDelete = new QRadioButton(QStringLiteral("批量删除"), this);
    // Add is checked first, so the showPanel call at the end of the constructor starts with the
    // add panel alone.
    rbAdd->setChecked(true);
    auto* radios = new QHBoxLayout;
    for (QRadioButton* rb : {rbAdd, rbCopy, rbDelete}) {
        radios->addWidget(rb);
        // toggled fires for both the button left and the button chosen; showPanel sets all three
        // panels from the current checks each time.
        connect(rb, &QRadioButton::toggled, this, [this] { showPanel(); });
    }
    radios->addStretch();

    const QDate today = QDate::currentDate();
    pnlAdd = new QWidget(this);
    dtAddBegin = new ui::DateEdit(pnlAdd);
    dtAddEnd = new ui::DateEdit(pnlAdd);
    dtAddBegin->setDate(today);
    dtAddEnd->setDate(today);
    // The first day last acted on, so that editingFinished fired without a change does not reset
    // the last day.
    addBeginShown_ = today;
    seWorkTime = hoursSpin(pnlAdd, 8);
    seMaxTime = hoursSpin(pnlAdd, 24);
    cbSaturday = new QCheckBox(QStringLiteral("设置星期六标准时间为零"), pnlAdd);
    cbSunday = new QCheckBox(QStringLiteral("设置星期日标准时间为零"), pnlAdd);
    auto* addForm = new QFormLayout(pnlAdd);
    addForm->addRow(QStringLiteral("日期"), periodRow(pnlAdd, dtAddBegin, dtAddEnd));
    addForm->addRow(QStringLiteral("标准工作时间"), seWorkTime);
    addForm->addRow(QStringLiteral("最大工作时间"), seMaxTime);
    addForm->addRow(QString(), cbSaturday);
    addForm->addRow(QString(), cbSunday);
    // a new first day starts a period of that day alone
    connect(dtAddBegin, &ui::DateEdit::editingFinished, this, [this] {
        const QDate d = dtAddBegin->date();
        // Leaving the editor without changing the date keeps whatever last day the user chose.
        if (d == addBeginShown_) return;
        addBeginShown_ = d;
        if (d.isValid()) dtAddEnd->setDate(d);
    });

    pnlCopy = new QWidget(this);
    cbSourceYear = new QComboBox(pnlCopy);
    seTargetYear = new QSpinBox(pnlCopy);
    seTargetYear->setRange(1900, 9999);
    seTargetYear->setValue(1990);
    auto* copyForm = new QFormLayout(pnlCopy);
    copyForm->addRow(QStringLiteral("源 年 份："), cbSourceYear);
    copyForm->addRow(QStringLiteral("目的年份："), seTargetYear);

    pnlDelete = new QWidget(this);
    dtDelBegin = new ui::DateEdit(pnlDelete);
    dtDelEnd = new ui::DateEdit(pnlDelete);
    dtDelBegin->setDate(today);
    dtDelEnd->setDate(today);
    auto* deleteForm = new QFormLayout(pnlDelete);
    deleteForm->addRow(QStringLiteral("日期"), periodRow(pnlDelete, dtDelBegin, dtDelEnd));

    btnOk = new QPushButton(QStringLiteral("确定"), this);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnOk->setDefault(true);
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);

    auto* main = new QVBoxLayout(this);
    main->addLayout(radios);
    main->addWidget(pnlAdd);
    main->addWidget(pnlCopy);
    main->addWidget(pnlDelete);
    main->addLayout(buttons);
    // Sets the first visibility of the panels before the dialog is ever shown.
    showPanel();
}

void TfrmFactoryDateAdd::showEvent(QShowEvent* event) {
    // The years are filled before the base class shows the dialog.
    readSourceYears();
    TfrmDailogBase::showEvent(event);
}

void TfrmFactoryDateAdd::showPanel() {
    pnlAdd->setVisible(rbAdd->isChecked());
    pnlCopy->setVisible(rbCopy->isChecked());
    pnlDelete->setVisible(rbDelete->isChecked());
}

// The years the calendar holds, read again at every opening: the last batch may have added one.
void TfrmFactoryDateAdd::readSourceYears() {
    // The previous choice is restored if the year is still listed; otherwise findText gives -1, no
    // year is selected, and copyYear asks for one.
    const QString chosen = cbSourceYear->currentText();
    cbSourceYear->clear();
    // If the query fails, the list stays empty and the error is reported.
    ui::guarded(this, [this] {
        QSqlQuery q = account().exec(QStringLiteral("Select Distinct fYear from tCalendar order by fYear"));
        while (q.next()) cbSourceYear->addItem(q.value(0).toString());
    });
    cbSourceYear->setCurrentIndex(cbSourceYear->findText(chosen));
}

void TfrmFactoryDateAdd::btnOkClick() {
    bool done = false;
    if (rbAdd->isChecked())
        done = batchAdd();
    else if (rbCopy->isChecked())
        done = copyYear();
    else if (rbDelete->isChecked())
        done = batchDelete();
    // Any false result, whether a message, a No answer or a failed call, keeps the dialog open.
    if (done) accept();
}

bool TfrmFactoryDateAdd::batchAdd() {
    const QDate begin = dtAddBegin->date();
    const QDate end = dtAddEnd->date();
    if (!begin.isValid() || !end.isValid()) {
        msg::error(this, QStringLiteral("请指定日期！"));
        return false;
    }
    if (begin > end) {
        msg::error(this, QStringLiteral("不能小于起始时间"));
        // The last day is moved to the first day, so a second OK would add that one day.
        dtAddEnd->setDate(begin);
        return false;
    }
    // Equal hours are allowed; a standard of 10 with a maximum of 8 is refused.
    if (seMaxTime->value() < seWorkTime->value()) {
        msg::error(this, QStringLiteral("标准时间不能大于最大工作时间"));
        return false;
    }
    // Counts the rows already stored in the inclusive period; if the count fails, nothing is run.
    int existing = 0;
    if (!ui::guarded(this, [&] {
            existing = account()
                           .scalar(QStringLiteral("Select Count(*) from tCalendar where fDay >= :b and fDay <= :e"),
                                   {{QStringLiteral("b"), begin}, {QStringLiteral("e"), end}})
                           .toInt();
        }))
        return false;
    // The question is asked only when some day of the period is already in the calendar.
    if (existing > 0 && !msg::warningOkCancel(this, QStringLiteral("此段时间已制定工厂日历，是否清除重作？")))
        return false;
    return ui::guarded(this, [&] {
        // Operation 1 is the only one that passes the weekend flags and the hours.
        callEdit(1, begin, end, cbSaturday->isChecked(), cbSunday->isChecked(), seMaxTime->value(),
                 seWorkTime->value());
    });
}

bool TfrmFactoryDateAdd::copyYear() {
    const QString source = cbSourceYear->currentText();
    if (source.isEmpty()) {
        msg::error(this, QStringLiteral("请指定源年份！"));
        return false;
    }
    // The target is compared as text, like the year strings the calendar window stores from a day.
    const int target = seTargetYear->value();
    int existing = 0;
    if (!ui::guarded(this, [&] {
            existing = account()
                           .scalar(QStringLiteral("Select Count(*) from tCalendar where fYear = :y"),
                                   {{QStringLiteral("y"), QString::number(target)}})
                           .toInt();
        }))
        return false;
    if (existing > 0 && !msg::warningOkCancel(this, QStringLiteral("目标年份已制定工厂日历，是否清除重作？")))
        return false;
    // Operation 2 carries the source and target years as the first of January of each; the flags
    // and hours are unused and go as false and 0.
    return ui::guarded(this, [&] { callEdit(2, QDate(source.toInt(), 1, 1), QDate(target, 1, 1), false, false, 0, 0); });
}

bool TfrmFactoryDateAdd::batchDelete() {
    const QDate begin = dtDelBegin->date();
    const QDate end = dtDelEnd->date();
    if (!begin.isValid() || !end.isValid()) {
        msg::error(this, QStringLiteral("请指定日期！"));
        return false;
    }
    // Asked every time, even when the period holds no rows.
    if (!msg::warningOkCancel(this, QStringLiteral("你确定要删除这段时间的工厂日历吗？"))) return false;
    // Operation 3 passes only the period.
    return ui::guarded(this, [&] { callEdit(3, begin, end, false, false, 0, 0); });
}

void TfrmFactoryDateAdd::callEdit(int type, const QDate& begin, const QDate& end, bool saturday, bool sunday,
                                  int maxTime, int workTime) {
    // The wait cursor is held for the whole call and restored when the function leaves, including
    // by an exception.
    ui::WaitCursor wait;
    Connection& c = account();
    // The commit is reached only when exec returns; an error skips it and propagates to the
    // caller's guarded, which then returns false.
    Transaction t(c);
    ProcCall sp(c, QStringLiteral("pCalendarEdit"));
    sp.param(QStringLiteral("@RETURN_VALUE"), QMetaType::Int, ProcCall::ReturnValue);
    sp.param(QStringLiteral("@intType"), QMetaType::Int, ProcCall::In, type);
    sp.param(QStringLiteral("@datBeginDate"), QMetaType::QDate, ProcCall::In, begin);
    sp.param(QStringLiteral("@datEndDate"), QMetaType::QDate, ProcCall::In, end);
    sp.param(QStringLiteral("@isSaturDay"), QMetaType::Bool, ProcCall::In, saturday);
    sp.param(QStringLiteral("@isSunDay"), QMetaType::Bool, ProcCall::In, sunday);
    // The whole-hour spin values are sent as doubles to the numeric parameters.
    sp.param(QStringLiteral("@numMaxTime"), QMetaType::Double, ProcCall::In, double(maxTime));
    sp.param(QStringLiteral("@numWorkTime"), QMetaType::Double, ProcCall::In, double(workTime));
    sp.exec();
    t.commit();
}

}  // namespace tessor::client
