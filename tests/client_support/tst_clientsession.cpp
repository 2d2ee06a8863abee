#include <QTest>

#include "client/session/session.h"
#include "tests/support/clientsession.h"

using namespace tessor;

// The fixture the client window tests stand on: an administrator first, then a clerk
// whose rights come from the template's functions.
class TestClientSession : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void administratorThenClerk() {
        test::ClientSession cs;
        QVERIFY(client::session().isAdmin);
        QVERIFY(client::rightsFor(4, QStringLiteral("anything")) == client::Rights::all());
        const QString action = cs.account().scalar("select fActionName from tFunction where fModuleID = 2 "
                                                   "order by fID limit 1").toString();
        QVERIFY(!action.isEmpty());
        cs.loginAsClerk({{2, action}}, QStringLiteral("fInsert,fPrint"));
        QVERIFY(!client::session().isAdmin);
        const client::Rights r = client::rightsFor(2, action);
        QVERIFY(r.run && r.insert && r.print);
        QVERIFY(!r.edit && !r.remove && !r.confirm);
        QVERIFY(!client::rightsFor(3, action).run);
    }
};

QTEST_MAIN(TestClientSession)
#include "tst_clientsession.moc"
