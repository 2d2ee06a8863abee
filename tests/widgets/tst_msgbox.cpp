// Message boxes and Qt's own texts: the boxes keep their whole title, and once the
// Chinese translations are installed Qt's standard buttons, day names and dialogs speak
// Chinese on a machine without a Chinese locale.
#include <QApplication>
#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QDir>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "widgets/msgbox.h"
#include "widgets/translations.h"

using namespace tessor;

class TestMsgBox : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void boxKeepsWholeTitle_data();
    void boxKeepsWholeTitle();
    void qtSpeaksChinese_data();
    void qtSpeaksChinese();
    void boxButtonsAndCalendarInChinese();
};

// Sets the default locale to US English and checks that Qt's Cancel button reads "Cancel" before
// any translation is installed. The later tests then show that Chinese texts come from the
// installed translations and not from the machine's locale. It also sets the title that every box
// built by msg::makeBox is expected to carry.
void TestMsgBox::initTestCase() {
    // an English machine
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QCOMPARE(QDialogButtonBox(QDialogButtonBox::Cancel).button(QDialogButtonBox::Cancel)->text(),
             QStringLiteral("Cancel"));
    msg::setTitle(QStringLiteral("Tessor 纺织服装企业管理系统"));
}

void TestMsgBox::boxKeepsWholeTitle_data() {
    QTest::addColumn<msg::Kind>("kind");
    QTest::addColumn<QString>("text");
    QTest::newRow("plain, short") << msg::Kind::Plain << QStringLiteral("好");
    QTest::newRow("error, short") << msg::Kind::Error << QStringLiteral("删除失败!");
    QTest::newRow("question") << msg::Kind::YesNoCancel << QStringLiteral("是否保存当前的修改？");
    QTest::newRow("long text") << msg::Kind::Information
                               << QStringLiteral("服务器消息 [2024-03-01 08:30:00]:\r\n\r\n下午三点在三楼会议室开会，"
                                                 "请各部门负责人准时参加，并带上本月的生产报表。");
}

void TestMsgBox::boxKeepsWholeTitle() {
    QFETCH(msg::Kind, kind);
    QFETCH(QString, text);
    // makeBox hands back an owned box, so the unique_ptr deletes it when the row ends and no box
    // is left over for the next row.
    std::unique_ptr<QMessageBox> box = msg::makeBox(nullptr, kind, text);
    QCOMPARE(box->windowTitle(), QStringLiteral("Tessor 纺织服装企业管理系统"));
    QCOMPARE(box->text(), text);
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
    // desktops draw titles bold and larger, beside the window's icon and buttons
    QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
    titleFont.setBold(true);
    const int title = QFontMetrics(titleFont).horizontalAdvance(box->windowTitle());
    QVERIFY2(box->width() >= title + 100, qPrintable(QStringLiteral("%1 < %2").arg(box->width()).arg(title + 100)));
    // The box must also be at least as wide as the library's own titleWidth measure of the same
    // title.
    QVERIFY(box->width() >= msg::titleWidth(box->windowTitle()));
}

void TestMsgBox::qtSpeaksChinese_data() {
    QTest::addColumn<QDialogButtonBox::StandardButton>("button");
    QTest::addColumn<QString>("text");
    QTest::newRow("ok") << QDialogButtonBox::Ok << QStringLiteral("确定");
    QTest::newRow("cancel") << QDialogButtonBox::Cancel << QStringLiteral("取消");
    QTest::newRow("yes") << QDialogButtonBox::Yes << QStringLiteral("是(&Y)");
    QTest::newRow("no") << QDialogButtonBox::No << QStringLiteral("否(&N)");
    QTest::newRow("save") << QDialogButtonBox::Save << QStringLiteral("保存");
    QTest::newRow("close") << QDialogButtonBox::Close << QStringLiteral("关闭");
}

void TestMsgBox::qtSpeaksChinese() {
    QFETCH(QDialogButtonBox::StandardButton, button);
    QFETCH(QString, text);
    // Being static, the install runs only for the first data row; later rows reuse the stored
    // result.
    static const bool installed = ui::installChineseTranslations(*qApp);
    QVERIFY(installed);
    QDialogButtonBox box(button);
    QCOMPARE(box.button(button)->text(), text);
}

void TestMsgBox::boxButtonsAndCalendarInChinese() {
    // Slots run in declared order, so the translations are usually in place already from
    // qtSpeaksChinese; this expects a repeated install to report success too.
    QVERIFY(ui::installChineseTranslations(*qApp));
    std::unique_ptr<QMessageBox> box = msg::makeBox(nullptr, msg::Kind::YesNoCancel, QStringLiteral("是否保存当前的修改？"));
    QCOMPARE(box->button(QMessageBox::Yes)->text(), QStringLiteral("是(&Y)"));
    QCOMPARE(box->button(QMessageBox::No)->text(), QStringLiteral("否(&N)"));
    // The ampersand is stripped so the comparison holds whether or not the translation adds a
    // mnemonic marker to Cancel.
    QCOMPARE(box->button(QMessageBox::Cancel)->text().remove(u'&'), QStringLiteral("取消"));
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
    // When TESSOR_BIN_DIR is unset the base path is empty, so the screenshots folder resolves
    // against the current directory.
    const QString out = QDir(QString::fromLocal8Bit(qgetenv("TESSOR_BIN_DIR"))).filePath(QStringLiteral("../screenshots"));
    QDir().mkpath(out);
    QVERIFY(box->grab().save(QDir(out).filePath(QStringLiteral("msgbox-question.png"))));
    // the Chinese locale: day and month names, and the calendar that date editors drop down
    QCOMPARE(QLocale().dayName(1), QStringLiteral("星期一"));
    QCOMPARE(QLocale().monthName(3), QStringLiteral("三月"));
    QCalendarWidget calendar;
    // A calendar built now takes the default locale, as the ones dropped down by date editors do.
    QCOMPARE(calendar.locale().language(), QLocale::Chinese);
}

QTEST_MAIN(TestMsgBox)
#include "tst_msgbox.moc"
