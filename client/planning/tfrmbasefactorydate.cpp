/*
 * Sets up the factory calendar window over tCalendar, where each row is one day keyed by fDay, and
 * declares its fields once for the grid, the edit panel and the find list. A new or changed day is
 * checked against the rows already stored; once accepted, it fills the year, month, accounting
 * year and month and the default hours. A post check keeps the standard time within the maximum
 * time. The batch action opens a TfrmFactoryDateAdd dialog made once here, and
 * dsBaseInfoStateChange turns the action on and off as the record set's state changes.
 */
#include "client/planning/tfrmbasefactorydate.h"

#include <QAction>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolBar>

#include "client/planning/tfrmfactorydateadd.h"
#include "client/shell/globals.h"
#include "dataset/errors.h"
#include "widgets/datagrid.h"
#include "widgets/dataguard.h"
#include "widgets/dateedit.h"
#include "widgets/msgbox.h"

namespace tessor::client {

using data::FieldType;
using data::RecordSet;

TfrmBaseFactoryDate::TfrmBaseFactoryDate(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmBaseInfoBase(owner, actionName, moduleId) {
    setWindowTitle(QStringLiteral("工厂日历"));
    // Read in day order, so the grid lists the calendar as it runs.
    QBaseInfo.setSql(QStringLiteral("Select * from tCalendar order by fDay"));
    // Rows are written back by their day alone, which is why a day may appear only once.
    QBaseInfo.setUpdateTable(QStringLiteral("tCalendar"), {QStringLiteral("fDay")});
    // The :code parameter is the one IsUnique fills in the fDay validator below.
    setUniqueSql(QStringLiteral("select * from tCalendar where fday=:code"));

    addWeekdayField(QBaseInfo, QStringLiteral("fDay"));

    const QString hours = QStringLiteral("0.00");
    // The four plain text fields differ only in name, grid caption, maximum length and edit-panel
    // caption.
    auto text = [](const char* name, const char* label, int size, const char* editLabel) {
        return FieldDecl(QString::fromLatin1(name), QString::fromUtf8(label)).size(size).line(QString::fromUtf8(editLabel));
    };
    grid = declare({FieldDecl(QStringLiteral("fDay"), QStringLiteral("工厂日历")).type(FieldType::Date)
                        .date(QStringLiteral("日　　期：")).grid(100).find(100),
                    FieldDecl(QStringLiteral("sWeek"), QStringLiteral("星期"))
                        .editor(QStringLiteral("星　　期："), new QLabel(editPanel())).grid(40),
                    text("fYear", "年份", 4, "年　　份："),
                    text("fMonth", "月份", 2, "月　　份："),
                    text("fActYear", "帐目年份", 4, "帐目年份："),
                    text("fActMonth", "帐目月份", 2, "帐目月份："),
                    FieldDecl(QStringLiteral("fMaxTime"), QStringLiteral("最大工时")).format(hours)
                        .line(QStringLiteral("最大工作时间：")),
                    FieldDecl(QStringLiteral("fWorkTime"), QStringLiteral("标准工时")).format(hours)
                        .line(QStringLiteral("标准工作时间：")),
                    FieldDecl(QStringLiteral("fUnit"), QStringLiteral("单位")).size(10)
                        .lookup(QStringLiteral("单　　位："), Lookup::Units, true)});
    // Kept so that QBaseInfoAfterInsert can put the cursor in the day editor of a new record.
    dtDay = fieldEditor<ui::DateEdit>(this, QStringLiteral("fDay"));

    // a day already in the calendar is refused as it is typed; the record's own day is not
    QBaseInfo.field(QStringLiteral("fDay")).validate([this](RecordSet& rs, const QVariant& value) {
        const QDate day = value.toDate();
        // An empty or unreadable date is left to the required-value check.
        if (!day.isValid()) return;
        // Keeping the day the edited record was stored with is not a duplicate of itself.
        if (rs.state() == RecordSet::Edit && rs.oldValue(QStringLiteral("fDay")).toDate() == day) return;
        if (!IsUnique(QStringLiteral("code"), day)) {
            msg::plain(this, QStringLiteral("工厂日历重复，请重新输入"));
            // Abort stops the assignment silently; the message above has already been shown.
            throw data::Abort{};
        }
    });
    QBaseInfo.field(QStringLiteral("fDay")).onChange([](RecordSet& rs) {
        const QDate day = rs.value(QStringLiteral("fDay")).toDate();
        if (!day.isValid()) return;
        // "yyyy" and "MM" give four and two digits, zero-padded, matching the field sizes 4 and 2;
        // the accounting period starts out equal to the calendar one.
        const QString year = day.toString(QStringLiteral("yyyy"));
        const QString month = day.toString(QStringLiteral("MM"));
        rs.setValue(QStringLiteral("fYear"), year);
        rs.setValue(QStringLiteral("fActYear"), year);
        rs.setValue(QStringLiteral("fMonth"), month);
        rs.setValue(QStringLiteral("fActMonth"), month);
        // These defaults replace any hours already typed, each time the day changes.
        rs.setValue(QStringLiteral("fMaxTime"), 24);
        rs.setValue(QStringLiteral("fWorkTime"), 8);
    });
    // after the required values
    addPostCheck([this] {
        const QVariant maxTime = QBaseInfo.value(QStringLiteral("fMaxTime"));
        const QVariant workTime = QBaseInfo.value(QStringLiteral("fWorkTime"));
        // Only checked when both hours are set; equal hours pass, while a maximum of 8 with a
        // standard of 10 is refused.
        if (!maxTime.isNull() && !workTime.isNull() && maxTime.toDouble() < workTime.toDouble())
            throw data::DataError(QStringLiteral("标准工作时间不能大于最大工作时间"));
    });

    acBatchAdd = new QAction(QStringLiteral("批增"), this);
    acBatchAdd->setObjectName(QStringLiteral("acBatchAdd"));
    acBatchAdd->setIconText(QStringLiteral("批量编辑"));
    acBatchAdd->setToolTip(QStringLiteral("批量编辑"));
    acBatchAdd->setIcon(style()->standardIcon(QStyle::SP_FileDialogNewFolder));
    // The batch button sits just before Exit, with a separator between them.
    ToolBar->insertAction(acExit, acBatchAdd);
    ToolBar->insertSeparator(acExit);
    connect(acBatchAdd, &QAction::triggered, this, [this] { acBatchAddExecute(); });

    // The dialog is made once with this window and reused at every opening.
    frmFactoryDateAdd = new TfrmFactoryDateAdd(this);
    resize(620, 440);
    // Called last, once the fields, the validators and the batch action all exist.
    FormCreate();
}

void TfrmBaseFactoryDate::QBaseInfoAfterInsert() {
    dtDay->lineEdit()->setFocus();
}

void TfrmBaseFactoryDate::dsBaseInfoStateChange() {
    TfrmBaseInfoBase::dsBaseInfoStateChange();
    // The base class can report a state change while the constructor is still running, before the
    // action has been made.
    if (!acBatchAdd) return;  // still being built
    // not while a record is edited: the list is read again afterwards
    acBatchAdd->setEnabled((CanInsert || CanEdit || CanDelete) && !isEditing());
}

void TfrmBaseFactoryDate::acBatchAddExecute() {
    // Checked again here, because the handler can be reached even when the button would not be
    // offered.
    if (isEditing() || !acBatchAdd->isEnabled()) return;
    if (frmFactoryDateAdd->exec() != QDialog::Accepted) return;
    // After the procedure has run, the list is read again so the grid shows the rows it wrote; a
    // failure is reported by guarded.
    ui::guarded(this, [this] { QBaseInfo.requery(); });
}

}  // namespace tessor::client
