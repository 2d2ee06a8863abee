#pragma once

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <functional>

namespace tessor::test {

// Demo-like catalogue rows for the window tests.
inline const char* const kCatalogueRows = R"(
insert into tUnits (fName, fNotes) values ('件', '成品'), ('米', '面料'), ('粒', '纽扣');
insert into tDepartment (fCode, fName) values ('01', '总经理室'), ('02', '销售部'), ('03', '仓储部');
insert into tDepartment (fCode, fName, fParentID)
  select v.code, v.name, d.fID from (values ('02-1', '内销科', '02'), ('02-2', '外贸科', '02')) as v(code, name, parent)
  join tDepartment d on d.fCode = v.parent;
insert into tEType (fName, fNotes) values ('管理人员', null), ('技术员', '制版');
insert into tEmployee (fCode, fName, fDeptID, fTypeID, fSex, fPosition, fTel, fInTime)
  select v.code, v.name, d.fID, t.fID, v.sex, v.pos, v.tel, v.intime::date
    from (values ('E001', '王建国', '01', '管理人员', '男', '总经理', '65230001', '2015-03-01'),
                 ('E101', '李明', '02-1', '销售员', '男', '销售经理', '65230010', '2016-05-10'),
                 ('E102', '刘晓燕', '02-2', '销售员', '女', '业务员', '65230011', '2019-07-01'),
                 ('E103', '张伟', '02', '销售员', '男', '业务员', '65230012', '2020-02-17'),
                 ('E301', '孙伟', '03', '仓管员', '男', '仓库主管', '65230040', '2016-08-15'))
      as v(code, name, dept, kind, sex, pos, tel, intime)
    join tDepartment d on d.fCode = v.dept join tEType t on t.fName = v.kind;
insert into tStorage (fCode, fName, fManager) values ('S01', '面料仓', '孙伟'), ('S02', '成品仓', '孙伟');
insert into tPType (fCode, fName) values ('P01', '面料供应商'), ('P02', '辅料供应商');
)";

// Shows a window offscreen and makes it the active one, so shortcuts and focus work.
inline void showActive(QWidget* w) {
    w->show();
    QApplication::setActiveWindow(w);
    QVERIFY(QTest::qWaitForWindowExposed(w));
}

// Clicks the toolbar button of an action as a user would (the click commits typed text first).
inline void clickAction(QToolBar* bar, QAction* action) {
    QWidget* button = bar->widgetForAction(action);
    QVERIFY2(button, qPrintable(action->text()));
    QVERIFY2(button->isEnabled(), qPrintable(action->text() + QStringLiteral(" is disabled")));
    QTest::mouseClick(button, Qt::LeftButton);
}

// Types text into a line edit the way an input method delivers it (any characters).
inline void typeInto(QWidget* edit, const QString& text) {
    edit->setFocus();
    if (auto* line = qobject_cast<QLineEdit*>(edit)) line->selectAll();
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
        QApplication::sendEvent(edit, &release);
    }
}

// Runs `f` on the next modal dialog once it is up (for dialogs shown with exec()).
inline void onNextModal(std::function<void(QWidget*)> f) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, f] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            f(w);
        }
    });
    timer->start();
}

inline QString screenshotDir() {
    const QString dir = QStringLiteral(TESSOR_BUILD_DIR "/screenshots");
    QDir().mkpath(dir);
    return dir;
}

}  // namespace tessor::test
