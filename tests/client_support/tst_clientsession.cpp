#include <QTest>

#include "client/session/session.h"
#include "tests/support/clientsession.h"
#include "tests/support/testdb.h"
#include "widgets/msgbox.h"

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

    // The database restarted under a logged-in clerk: the next action works on a new
    // session and the clerk is told once (that the session is still the clerk's is
    // shown over the client login in tst_security).
    void reconnectsAndTellsOnce() {
        test::ClientSession cs;
        msg::Script script;
        const QVariant acc = cs.account().scalar("select pg_backend_pid()");
        test::clusterExec("select pg_terminate_backend(" + acc.toString() + ")");
        QTest::qWait(200);
        QCOMPARE(cs.account().scalar("select count(*) from tUser where fCode = 'admin'").toInt(), 1);
        QVERIFY(cs.account().scalar("select pg_backend_pid()") != acc);
        QTRY_COMPARE(script.texts(), QStringList{QStringLiteral("与数据库的连接曾经中断，现已重新连接。")});
        QTest::qWait(50);
        QCOMPARE(script.shown().size(), 1);
    }
};

QTEST_MAIN(TestClientSession)
#include "tst_clientsession.moc"
