// The factory calendar: the batch dialog's three operations over pCalendarEdit (its
// questions, refusals and what the calendar holds afterwards), the rules the database
// keeps for any writer, the calendar window's day entry, and the page functions.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <memory>

#include "client/planning/tfrmbasefactorydate.h"
#include "client/planning/tfrmfactorydateadd.h"
#include "client/shell/windows.h"
#include "tests/client_frameworks/windowtest.h"
#include "tests/support/clientsession.h"
#include "widgets/dateedit.h"
#include "widgets/msgbox.h"
#include "tests/support/testhelpers.h"

using namespace tessor;
using namespace tessor::client;
using msg::Answer;

namespace {

using test::errorOf;

// "2024-02-29=6/10" is a day with standard time 6 and maximum 10; "…=8/24@2025" keeps
// it in accounting year 2025.
void seed(Connection& c, const QString& days) {
    // Items are split on spaces; each is "day=work/max" with an optional "@year", e.g.
    // "2024-12-31=4/12@2025" gives day 2024-12-31, times "4/12" and year "2025".
    for (const QString& item : days.split(u' ', Qt::SkipEmptyParts)) {
        const QString day = item.section(u'=', 0, 0);
        const QString times = item.section(u'=', 1).section(u'@', 0, 0);
        // section returns an empty string when there is no '@', which the insert maps to the day's
        // year.
        const QString actYear = item.section(u'@', 1);
        // nullif turns an empty year into null so coalesce takes the day's year; the year, month
        // and accounting month always come from the day.
        c.exec("insert into tCalendar (fDay, fYear, fMonth, fActYear, fActMonth, fMaxTime, fWorkTime, fUnit) "
               "values (:d, to_char(:d::date, 'YYYY'), to_char(:d::date, 'MM'), "
               "coalesce(nullif(:a, ''), to_char(:d::date, 'YYYY')), to_char(:d::date, 'MM'), :m, :w, '件')",
               {{"d", day}, {"a", actYear}, {"m", times.section(u'/', 1)}, {"w", times.section(u'/', 0, 0)}});
    }
}

// The calendar in the same notation; the accounting year only where it is not the day's.
QString calendar(Connection& c) {
    // string_agg orders by day, and coalesce turns an empty table into ""; '@' is added only when
    // fActYear differs from fYear, so "2024-12-31=4/12@2025" round-trips through seed.
    return c.scalar("select coalesce(string_agg(to_char(fDay, 'YYYY-MM-DD') || '=' || fWorkTime::int || '/' || "
                    "fMaxTime::int || case when fActYear <> fYear then '@' || fActYear else '' end, ' ' "
                    "order by fDay), '') from tCalendar")
        .toString();
}

}  // namespace

class TestCalendar : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void batchOperations_data();
    void batchOperations();
    void batchEditReadsTheListAgain();
    void batchEditNeedsARight_data();
    void batchEditNeedsARight();
    void databaseKeepsTheRules_data();
    void databaseKeepsTheRules();
    void dayEnteredInTheWindow();
    void pageFunctionsOpenTheCalendar_data();
    void pageFunctionsOpenTheCalendar();

private:
    std::unique_ptr<test::ClientSession> cs_;
};

void TestCalendar::init() {
    cs_ = std::make_unique<test::ClientSession>();
    // The unit must exist, because every row written by seed names it in fUnit.
    cs_->db().run("insert into tUnits (fName) values ('件')");
}

void TestCalendar::cleanup() {
    // Neither dialog nor window may leave a transaction open on the session's connection.
    QVERIFY2(!cs_->account().inTransaction(), "a transaction was left open");
    // Windows opened without an owner, such as those from openPageFunction, are deleted before the
    // session goes.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<TfrmBase*>(w)) delete w;
    cs_.reset();
}

void TestCalendar::batchOperations_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("operation");  // add, copy, delete
    // add: "first last work max [sat] [sun]"; copy: "source target" (source "" for none);
    // delete: "first last"
    QTest::addColumn<QString>("input");
    QTest::addColumn<QList<Answer>>("answers");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<QString>("after");

    // Answers are queued for the message boxes in the order they will be asked.
    const QList<Answer> none;
    const QList<Answer> ok{Answer::Ok};
    const QList<Answer> cancel{Answer::Cancel};
    const QString replace = "此段时间已制定工厂日历，是否清除重作？";
    const QString replaceYear = "目标年份已制定工厂日历，是否清除重作？";
    const QString remove = "你确定要删除这段时间的工厂日历吗？";

    // 2026-03-02 is a Monday
    QTest::newRow("add a week, weekends at zero")
        << "" << "add" << "2026-03-02 2026-03-08 8 24 sat sun" << none << QStringList{} << true
        << "2026-03-02=8/24 2026-03-03=8/24 2026-03-04=8/24 2026-03-05=8/24 2026-03-06=8/24 "
           "2026-03-07=0/24 2026-03-08=0/24";
    // Only Saturday 2026-03-07 goes to 0; Sunday 03-08 keeps 7.
    QTest::newRow("add, Saturdays only at zero")
        << "" << "add" << "2026-03-06 2026-03-09 7 10 sat" << none << QStringList{} << true
        << "2026-03-06=7/10 2026-03-07=0/10 2026-03-08=7/10 2026-03-09=7/10";
    // The two days in the range are replaced after the confirmation, and the @2027 year of 03-04
    // is dropped; 03-03 and 03-09 are untouched.
    QTest::newRow("add over days there, replaced")
        << "2026-03-03=6/10 2026-03-04=6/10@2027 2026-03-09=6/10" << "add" << "2026-03-04 2026-03-05 8 24"
        << ok << QStringList{replace} << true << "2026-03-03=6/10 2026-03-04=8/24 2026-03-05=8/24 2026-03-09=6/10";
    // Cancel leaves the dialog open and the calendar as it was.
    QTest::newRow("add over a day there, declined")
        << "2026-03-04=6/10" << "add" << "2026-03-04 2026-03-04 8 24" << cancel << QStringList{replace} << false
        << "2026-03-04=6/10";
    // Refused, and the end date is set back to the first day, as checked at the end of the test.
    QTest::newRow("add, last day before the first")
        << "" << "add" << "2026-03-05 2026-03-04 8 24" << none << QStringList{"不能小于起始时间"} << false << "";
    QTest::newRow("add, standard time above the maximum")
        << "" << "add" << "2026-03-04 2026-03-04 10 8" << none << QStringList{"标准时间不能大于最大工作时间"} << false
        << "";

    // 29 February has no day in a common year: it is left out, and a leap year copied
    // from a common year gets none
    QTest::newRow("copy a leap year into a common year")
        << "2024-02-28=8/24 2024-02-29=8/24 2024-03-01=0/24 2024-12-31=4/12@2025 2023-12-29=8/24"
        << "copy" << "2024 2025" << none << QStringList{} << true
        << "2023-12-29=8/24 2024-02-28=8/24 2024-02-29=8/24 2024-03-01=0/24 2024-12-31=4/12@2025 "
           "2025-02-28=8/24 2025-03-01=0/24 2025-12-31=4/12@2026";
    // The existing 2028 days, 02-29 and 07-01 alike, are cleared, and a common year gives 2028 no
    // 29 February.
    QTest::newRow("copy a common year into a leap year with days, replaced")
        << "2025-02-28=8/24 2025-03-01=5/24 2028-02-29=8/24 2028-07-01=8/24"
        << "copy" << "2025 2028" << ok << QStringList{replaceYear} << true
        << "2025-02-28=8/24 2025-03-01=5/24 2028-02-28=8/24 2028-03-01=5/24";
    QTest::newRow("copy into a year with days, declined")
        << "2025-03-02=8/24 2026-05-05=6/10" << "copy" << "2025 2026" << cancel << QStringList{replaceYear}
        << false << "2025-03-02=8/24 2026-05-05=6/10";
    // The input " 2026" splits into "" and "2026"; findText("") finds no item, so no source year
    // is set.
    QTest::newRow("copy without a source year")
        << "" << "copy" << " 2026" << none << QStringList{"请指定源年份！"} << false << "";

    QTest::newRow("delete a period")
        << "2026-03-01=8/24 2026-03-02=8/24 2026-03-03=8/24 2026-03-04=8/24" << "delete" << "2026-03-02 2026-03-03"
        << ok << QStringList{remove} << true << "2026-03-01=8/24 2026-03-04=8/24";
    QTest::newRow("delete, declined")
        << "2026-03-02=8/24" << "delete" << "2026-03-01 2026-03-31" << cancel << QStringList{remove} << false
        << "2026-03-02=8/24";
}

void TestCalendar::batchOperations() {
    QFETCH(QString, before);
    QFETCH(QString, operation);
    QFETCH(QString, input);
    QFETCH(QList<Answer>, answers);
    QFETCH(QStringList, boxes);
    QFETCH(bool, closed);
    QFETCH(QString, after);
    Connection& c = cs_->account();
    seed(c, before);

    msg::Script script;
    for (Answer a : answers) script.answer(a);
    TfrmFactoryDateAdd d(nullptr);
    // The dialog's defaults are checked before any input.
    QCOMPARE(d.windowTitle(), QString("工厂日志批增"));
    QVERIFY(d.rbAdd->isChecked());
    QCOMPARE(d.seWorkTime->value(), 8);
    QCOMPARE(d.seMaxTime->value(), 24);
    QCOMPARE(d.seTargetYear->value(), 1990);
    QVERIFY(!d.cbSaturday->isChecked() && !d.cbSunday->isChecked());
    test::showActive(&d);

    // Splitting on single spaces keeps the empty first element of " 2026".
    const QStringList in = input.split(u' ');
    if (operation == "add") {
        QTest::mouseClick(d.rbAdd, Qt::LeftButton);
        QVERIFY(d.pnlAdd->isVisible() && !d.pnlCopy->isVisible() && !d.pnlDelete->isVisible());
        d.dtAddBegin->setDate(QDate::fromString(in[0], Qt::ISODate));
        d.dtAddEnd->setDate(QDate::fromString(in[1], Qt::ISODate));
        d.seWorkTime->setValue(in[2].toInt());
        d.seMaxTime->setValue(in[3].toInt());
        d.cbSaturday->setChecked(in.contains("sat"));
        d.cbSunday->setChecked(in.contains("sun"));
    } else if (operation == "copy") {
        QTest::mouseClick(d.rbCopy, Qt::LeftButton);
        QVERIFY(d.pnlCopy->isVisible() && !d.pnlAdd->isVisible());
        // the source years are those the calendar holds
        QStringList years;
        // The source years on offer must be the distinct fYear values the calendar holds, sorted.
        for (int i = 0; i < d.cbSourceYear->count(); ++i) years << d.cbSourceYear->itemText(i);
        QCOMPARE(years.join(u' '), c.scalar("select coalesce(string_agg(distinct fYear, ' ' order by fYear), '') "
                                            "from tCalendar").toString());
        d.cbSourceYear->setCurrentIndex(d.cbSourceYear->findText(in[0]));
        d.seTargetYear->setValue(in[1].toInt());
    } else {
        QTest::mouseClick(d.rbDelete, Qt::LeftButton);
        QVERIFY(d.pnlDelete->isVisible() && !d.pnlAdd->isVisible());
        d.dtDelBegin->setDate(QDate::fromString(in[0], Qt::ISODate));
        d.dtDelEnd->setDate(QDate::fromString(in[1], Qt::ISODate));
    }
    QTest::mouseClick(d.btnOk, Qt::LeftButton);

    // Every expected box must have been shown, in order, and pending() of 0 means every queued
    // answer was used.
    QCOMPARE(script.texts(), boxes);
    QCOMPARE(script.pending(), 0);
    QCOMPARE(!d.isVisible(), closed);
    // A dialog that closed must have been accepted.
    if (closed) QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(calendar(c), after);
    // the year and month of every row are the day's; the accounting month too
    QCOMPARE(c.scalar("select count(*) from tCalendar where fYear <> to_char(fDay, 'YYYY') "
                      "or fMonth <> to_char(fDay, 'MM') or fActMonth <> fMonth").toInt(),
             0);
    // ISO dates compare correctly as strings, so this picks the rows whose last day precedes the
    // first.
    if (operation == "add" && in[0] > in[1]) QCOMPARE(d.dtAddEnd->date(), d.dtAddBegin->date());
}

void TestCalendar::batchEditReadsTheListAgain() {
    msg::Script script;
    seed(cs_->account(), "2026-01-05=8/24");
    TfrmBaseFactoryDate w(nullptr, "baCalendar", 7);
    test::showActive(&w);
    QCOMPARE(w.QBaseInfo.recordCount(), 1);
    // The action reads "批增" while its toolbar button shows "批量编辑".
    QWidget* button = w.ToolBar->widgetForAction(w.acBatchAdd);
    QVERIFY(button);
    QCOMPARE(w.acBatchAdd->text(), QString("批增"));
    QCOMPARE(qobject_cast<QToolButton*>(button)->text(), QString("批量编辑"));

    // the first day set, the last day follows it
    test::onNextModal([&w](QWidget* modal) {
        // The modal is the window's frmFactoryDateAdd member, not a new dialog.
        QCOMPARE(modal, static_cast<QWidget*>(w.frmFactoryDateAdd));
        auto* d = w.frmFactoryDateAdd;
        // Tabbing out of the first day copies it into the last day.
        test::typeInto(d->dtAddBegin->lineEdit(), "2026-03-02");
        QTest::keyClick(d->dtAddBegin->lineEdit(), Qt::Key_Tab);
        QCOMPARE(d->dtAddEnd->date(), QDate(2026, 3, 2));
        d->dtAddEnd->setDate(QDate(2026, 3, 8));
        QTest::mouseClick(d->btnOk, Qt::LeftButton);
    });
    test::clickAction(w.ToolBar, w.acBatchAdd);
    QVERIFY2(script.shown().isEmpty(), qPrintable(script.last()));
    // One seeded day plus seven added days make 8, so the window read its list again after OK.
    QCOMPARE(w.QBaseInfo.recordCount(), 8);
    QVERIFY(w.QBaseInfo.locate("fDay", {QDate(2026, 3, 7)}));
    QCOMPARE(w.QBaseInfo.text("sWeek"), QString("六"));
    // No weekend box was checked, so the Saturday keeps the standard time of 8.
    QCOMPARE(w.QBaseInfo.number("fWorkTime"), 8.0);
    QVERIFY(w.QBaseInfo.locate("fDay", {QDate(2026, 3, 8)}));
    QCOMPARE(w.QBaseInfo.text("sWeek"), QString("日"));

    // the dialog is made once: opened again it is the same one, and cancelling reads nothing
    test::onNextModal([&w](QWidget* modal) {
        QCOMPARE(modal, static_cast<QWidget*>(w.frmFactoryDateAdd));
        QTest::mouseClick(w.frmFactoryDateAdd->btnCancel, Qt::LeftButton);
    });
    // Rows are deleted behind the window; since Cancel reads nothing, the window still lists 8.
    cs_->account().exec("delete from tCalendar");
    test::clickAction(w.ToolBar, w.acBatchAdd);
    QCOMPARE(w.QBaseInfo.recordCount(), 8);
}

void TestCalendar::batchEditNeedsARight_data() {
    QTest::addColumn<QString>("rights");
    QTest::addColumn<bool>("enabled");
    // Any one of insert, edit or delete enables batch editing; print alone does not.
    QTest::newRow("insert") << "fInsert" << true;
    QTest::newRow("edit") << "fEdit" << true;
    QTest::newRow("delete") << "fDelete" << true;
    QTest::newRow("print only") << "fPrint" << false;
}

void TestCalendar::batchEditNeedsARight() {
    QFETCH(QString, rights);
    QFETCH(bool, enabled);
    cs_->loginAsClerk({{1, "coFactoryDate"}}, rights);
    TfrmBaseFactoryDate w(nullptr, "coFactoryDate", 1);
    test::showActive(&w);
    QCOMPARE(w.acBatchAdd->isEnabled(), enabled);
}

void TestCalendar::databaseKeepsTheRules_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("refusal");
    // An empty refusal means the statement must succeed.
    QTest::newRow("a day twice")
        << "insert into tCalendar (fDay, fMaxTime, fWorkTime) values ('2026-03-02', 24, 8)" << "工厂日历重复，请重新输入";
    QTest::newRow("a day moved onto another")
        << "update tCalendar set fDay = '2026-03-02' where fDay = '2026-03-03'" << "工厂日历重复，请重新输入";
    QTest::newRow("standard time above the maximum")
        << "update tCalendar set fWorkTime = 10, fMaxTime = 8 where fDay = '2026-03-03'"
        << "标准工作时间不能大于最大工作时间";
    QTest::newRow("no day") << "insert into tCalendar (fMaxTime, fWorkTime) values (24, 8)"
                            << "工厂日历不能为空，请重新输入！";
    // pCalendarEdit takes operation, first day, last day, Saturday, Sunday, maximum, standard
    // time; the operation is 1 for add, 2 for copy and 3 for delete.
    QTest::newRow("batch add, last day first")
        << "select pCalendarEdit(1, '2026-03-05', '2026-03-04', 0, 0, 24, 8)" << "不能小于起始时间";
    // Maximum 8 and standard 10 make this refusal.
    QTest::newRow("batch add, standard time above the maximum")
        << "select pCalendarEdit(1, '2026-03-04', '2026-03-05', 0, 0, 8, 10)" << "标准时间不能大于最大工作时间";
    QTest::newRow("batch add") << "select pCalendarEdit(1, '2026-03-01', '2026-03-10', 1, 1, 24, 8)" << "";
    // Copying 2026 into 2027 changes the calendar, because 2026 has the two seeded days.
    QTest::newRow("copy") << "select pCalendarEdit(2, '2026-01-01', '2027-01-01', 0, 0, 0, 0)" << "";
    QTest::newRow("delete") << "select pCalendarEdit(3, '2026-03-01', '2026-03-31', 0, 0, 0, 0)" << "";
}

// Through the login handed to clients, bound to a clerk with the calendar's rights.
void TestCalendar::databaseKeepsTheRules() {
    QFETCH(QString, sql);
    QFETCH(QString, refusal);
    seed(cs_->account(), "2026-03-02=8/24 2026-03-03=8/24");
    // The clerk is given the calendar right of module 7.
    cs_->loginAsClerk({{7, "baCalendar"}});
    // A separate connection with the client parameters on the same database stands for a client.
    Connection client;
    client.setParams(test::clientParams());
    client.setDatabase(cs_->db().name());
    client.open();
    // The clerk's login with an empty string must succeed before anything is run.
    QVERIFY(client.scalar("select fn_login((select fID from tUser where fCode = 'clerk'), '')").toBool());
    const QString before = calendar(cs_->account());
    // errorOf yields the database's refusal text, or "" when the statement succeeds.
    const QString error = errorOf([&] { client.exec(sql); });
    QCOMPARE(error, refusal);
    // Read through the account connection: a refused statement changes nothing, and an accepted
    // one changes something.
    if (!refusal.isEmpty()) QCOMPARE(calendar(cs_->account()), before);
    else QVERIFY(calendar(cs_->account()) != before);
}

void TestCalendar::dayEnteredInTheWindow() {
    msg::Script script;
    seed(cs_->account(), "2026-03-02=8/24");
    TfrmBaseFactoryDate w(nullptr, "coFactoryDate", 1);
    test::showActive(&w);
    QCOMPARE(w.windowTitle(), QString("工厂日历"));
    QLineEdit* day = w.dtDay->lineEdit();

    // new: the day picker has the focus
    test::clickAction(w.ToolBar, w.acNew);
    // New puts the focus on the day editor.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(day));

    // a day there is refused and the old value stays
    test::typeInto(day, "2026-03-02");
    QTest::keyClick(day, Qt::Key_Tab);
    QCOMPARE(script.texts(), QStringList{"工厂日历重复，请重新输入"});
    QVERIFY(w.QBaseInfo.isNull("fDay"));
    QCOMPARE(day->text(), QString());
    QVERIFY(w.QBaseInfo.isNull("fMaxTime"));
    script.clear();

    // a new day brings its year, month and times; 2026-03-07 is a Saturday
    test::typeInto(day, "2026-03-07");
    QTest::keyClick(day, Qt::Key_Tab);
    QVERIFY2(script.shown().isEmpty(), qPrintable(script.last()));
    QCOMPARE(w.QBaseInfo.text("fYear"), QString("2026"));
    QCOMPARE(w.QBaseInfo.text("fMonth"), QString("03"));
    QCOMPARE(w.QBaseInfo.text("fActYear"), QString("2026"));
    QCOMPARE(w.QBaseInfo.text("fActMonth"), QString("03"));
    QCOMPARE(w.QBaseInfo.number("fMaxTime"), 24.0);
    QCOMPARE(w.QBaseInfo.number("fWorkTime"), 8.0);
    QCOMPARE(w.QBaseInfo.text("sWeek"), QString("六"));
    QCOMPARE(fieldEditor<QLabel>(&w, "sWeek")->text(), QString("六"));

    // a standard time above the maximum is refused before anything is written
    auto* work = fieldEditor<QLineEdit>(&w, "fWorkTime");
    auto* max = fieldEditor<QLineEdit>(&w, "fMaxTime");
    test::typeInto(max, "8");
    test::typeInto(work, "10");
    test::clickAction(w.ToolBar, w.acSave);
    QCOMPARE(script.texts(), QStringList{"标准工作时间不能大于最大工作时间"});
    QVERIFY(w.isEditing());
    QCOMPARE(cs_->account().scalar("select count(*) from tCalendar").toInt(), 1);
    script.clear();
    // With standard 6 the save goes through, stored as "6/8".
    test::typeInto(work, "6");
    test::clickAction(w.ToolBar, w.acSave);
    QVERIFY2(script.shown().isEmpty(), qPrintable(script.last()));
    QCOMPARE(calendar(cs_->account()), QString("2026-03-02=8/24 2026-03-07=6/8"));

    // its own day typed again is no duplicate; another day moves it
    test::clickAction(w.ToolBar, w.acModify);
    // Retyping the record's own day raises no duplicate message.
    test::typeInto(day, "2026-03-07");
    QTest::keyClick(day, Qt::Key_Tab);
    QVERIFY2(script.shown().isEmpty(), qPrintable(script.last()));
    // Moving it to Monday 2026-03-09 brings the default times again, so the saved row reads "8/24"
    // and no longer "6/8".
    test::typeInto(day, "2026-03-09");
    QTest::keyClick(day, Qt::Key_Tab);
    QCOMPARE(w.QBaseInfo.text("sWeek"), QString("一"));
    test::clickAction(w.ToolBar, w.acSave);
    QVERIFY2(script.shown().isEmpty(), qPrintable(script.last()));
    QCOMPARE(calendar(cs_->account()), QString("2026-03-02=8/24 2026-03-09=8/24"));
}

void TestCalendar::pageFunctionsOpenTheCalendar_data() {
    QTest::addColumn<int>("module");
    QTest::addColumn<QString>("action");
    // Both pages, system and production planning, open the same calendar window under their own
    // module and action.
    QTest::newRow("system page") << 1 << "coFactoryDate";
    QTest::newRow("production planning page") << 7 << "baCalendar";
}

void TestCalendar::pageFunctionsOpenTheCalendar() {
    QFETCH(int, module);
    QFETCH(QString, action);
    msg::Script script;
    QWidget page;
    QPointer<QWidget> w = openPageFunction(&page, module, action);
    QVERIFY2(w, qPrintable(action));
    auto* calendarWindow = qobject_cast<TfrmBaseFactoryDate*>(w.data());
    QVERIFY(calendarWindow);
    QCOMPARE(w->windowTitle(), QString("工厂日历"));
    QCOMPARE(calendarWindow->moduleId(), module);
    QCOMPARE(calendarWindow->actionName(), action);
    // A second call with the same module and action returns the window already open.
    QCOMPARE(openPageFunction(&page, module, action), w.data());
    QVERIFY2(script.shown().isEmpty(), qPrintable(script.last()));
    // Closing the window deletes it; QTRY_VERIFY waits until the QPointer becomes null.
    w->close();
    QTRY_VERIFY(w.isNull());
}

// QTEST_MAIN builds the application; the moc include serves Q_OBJECT in this .cpp.
QTEST_MAIN(TestCalendar)
#include "tst_calendar.moc"
