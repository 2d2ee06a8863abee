#pragma once

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QTimer>

#include "tests/support/clientsession.h"

namespace tessor::test {

// A small catalogue for the master-data windows: product types 01, 01-1 and 01-10 (so a
// prefix match of "01-1" would wrongly take "01-10"), products with a BOM where D is used
// by both B and C, areas of the same shape, customers, providers and a customer product.
//   A ─┬─ B (1) ── D (3)
//      └─ C (2) ── D (4)
inline const char* const kMasterFixture = R"(
    insert into tUnits (fName) values ('件'), ('米');
    insert into tProductType (fCode, fName) values ('01', '成品'), ('02', '物料');
    insert into tProductType (fCode, fName, fParentID)
      select v.c, v.n, t.fID from (values ('01-1', '衬衫'), ('01-10', '外套')) v(c, n)
      join tProductType t on t.fCode = '01';
    insert into tProduct (fCode, fName, fTypeID, fUnitsName, fSpec, fColor)
      select v.c, v.n, t.fID, v.u, v.s, v.col
        from (values ('A', '男衬衫', '01-1', '件', 'M', '白色'), ('B', '衣领', '01-1', '件', null, '白色'),
                     ('C', '袖口', '01-1', '件', null, '白色'), ('D', '府绸', '02', '米', '57/58"', '白色'),
                     ('E', '粘合衬', '02', '米', null, null), ('X', '夹克', '01-10', '件', 'L', '黑色'))
             as v(c, n, t, u, s, col)
        join tProductType t on t.fCode = v.t;
    insert into tBOM (fParentID, fPartID, fQty)
      select p.fID, c.fID, v.q
        from (values ('A', 'B', 1), ('A', 'C', 2), ('B', 'D', 3), ('C', 'D', 4)) v(p, c, q)
        join tProduct p on p.fCode = v.p join tProduct c on c.fCode = v.c;
    insert into tArea (fCode, fName) values ('01', '华东');
    insert into tArea (fCode, fName, fParentID)
      select v.c, v.n, a.fID from (values ('01-1', '上海'), ('01-10', '江西')) v(c, n)
      join tArea a on a.fCode = '01';
    insert into tCustomer (fCode, fName, fAreaID)
      select v.c, v.n, a.fID from (values ('K1', '华联', '01-1'), ('K2', '南昌百货', '01-10'), ('K3', '总部', '01')) v(c, n, a)
      join tArea a on a.fCode = v.a;
    insert into tPType (fCode, fName) values ('P01', '面料供应商');
    insert into tProvider (fCode, fName, fAreaID, fTypeID)
      select v.c, v.n, a.fID, (select fID from tPType) from (values ('G1', '恒盛纺织', '01-1'), ('G2', '赣纺', '01-10')) v(c, n, a)
      join tArea a on a.fCode = v.a;
    insert into tProductOUT (fCode, fName, fProdIDIN, fNotes)
      select v.c, v.n, p.fID, 'T' from (values ('MR-A', 'Shirt A', 'A'), ('MR-E', 'Lining E', 'E')) v(c, n, p)
      join tProduct p on p.fCode = v.p;
)";

inline int idOf(ClientSession& cs, const QString& table, const QString& code) {
    return cs.account()
        .scalar(QStringLiteral("select fID from %1 where fCode = :c").arg(table), {{QStringLiteral("c"), code}})
        .toInt();
}

// The demo account book's master data (styles with two-level BOMs), for screenshots.
inline void loadDemoMasterData(ClientSession& cs) {
    QFile f(qEnvironmentVariable("TESSOR_SOURCE_DIR") + QStringLiteral("/database/sql/demo/20_masterdata.sql"));
    QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(f.fileName()));
    cs.db().run(QString::fromUtf8(f.readAll()));
}

// Runs `drive` on the modal dialog that `show` opens, then closes it with `close` if it
// is still up (so a failing step never leaves the test waiting).
template <typename Dialog, typename Show, typename Drive, typename Close>
auto withModal(Show show, Drive drive, Close close) {
    bool driven = false;
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        driven = d != nullptr;
        if (!d) return;
        drive(d);
        if (d->isVisible()) close(d);
    });
    auto result = show();
    if (!driven) qWarning("no modal dialog was driven");
    return result;
}

// Saves a window's picture under build/screenshots.
inline void screenshot(QWidget* w, const QString& name) {
    const QString dir = qEnvironmentVariable("TESSOR_BIN_DIR") + QStringLiteral("/../screenshots");
    QDir().mkpath(dir);
    QVERIFY(w->grab().save(dir + u'/' + name + QStringLiteral(".png")));
}

}  // namespace tessor::test
