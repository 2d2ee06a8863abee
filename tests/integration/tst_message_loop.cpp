// The server and a client in one process, linked over a real socket: the messages of the
// operator reach the clients and back.
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "client/session/tdmclient.h"
#include "protocol/messages.h"
#include "server/session/servercore.h"
#include "server/session/tdmserver.h"
#include "server/session/tfrmservermain.h"
#include "tests/support/serversettings.h"
#include "widgets/msgbox.h"

using namespace tessor;

// Runs the server core with its main window and two clients in one process, linked over a real
// socket through the core's session port, so messages travel the whole path between operator and
// clients.
class TestMessageLoop : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void operatorAndClientsTalk();
};


void TestMessageLoop::operatorAndClientsTalk() {
    test::TestDatabase sys(test::TestDatabase::System);
    server::TdmServer dm(test::serverSettings(sys.name()));
    server::ServerCore core(dm);
    server::TfrmServerMain window(core);
    // startUp must succeed before the clients are made, because their settings take the port from
    // core.sessions().
    QVERIFY(core.startUp(&window));

    msg::Script boxes;
    QTemporaryDir dir;
    std::vector<std::unique_ptr<client::TdmClient>> clients;
    for (int i = 0; i < 2; ++i) {
        client::ClientSettings cs;
        // Each client gets its own ini file in the temporary directory, so the two don't share
        // settings.
        cs.path = dir.filePath(QStringLiteral("Client%1.ini").arg(i));
        cs.serverPort = core.sessions().port();
        cs.systemDatabase = sys.name();
        clients.push_back(std::make_unique<client::TdmClient>(cs));
        clients.back()->start();
    }
    // Both clients having their account books open means both links are complete; the server's
    // state model then holds one row per client, hence 2.
    QVERIFY(QTest::qWaitFor([&] { return clients[0]->accountBooksOpen() && clients[1]->accountBooksOpen(); }, 10000));
    QCOMPARE(dm.state()->rowCount(), 2);

    // to the selected client only
    QVERIFY(core.sendTo(1, protocol::serverMessage({QStringLiteral("请到会议室")})));
    QVERIFY(QTest::qWaitFor([&] { return boxes.shown().size() == 1; }, 5000));
    QVERIFY(boxes.last().startsWith(QStringLiteral("服务器消息 [")));
    QVERIFY(boxes.last().endsWith(QStringLiteral("]:\r\n\r\n请到会议室")));
    // The short pause gives a stray copy time to arrive, so a count still at 1 shows that only the
    // selected client got the message.
    QTest::qWait(200);
    QCOMPARE(boxes.shown().size(), 1);

    // to all of them
    QCOMPARE(core.broadcast(protocol::serverMessage({QStringLiteral("下班前"), QStringLiteral("请保存")})), 2);
    QVERIFY(QTest::qWaitFor([&] { return boxes.shown().size() == 3; }, 5000));
    QVERIFY(boxes.texts()[2].endsWith(QStringLiteral("\r\n下班前\r\n请保存")));

    // a client writes to the operator
    QVERIFY(clients[0]->send(protocol::clientMessage(clients[0]->hostName(), QStringLiteral("收到"))));
    QVERIFY(QTest::qWaitFor([&] { return core.received().contains(QStringLiteral("收到")); }, 5000));

    // the operator ends one client's session
    QSignalSpy ended(clients[0].get(), &client::TdmClient::disconnectRequested);
    core.disconnectRow(0);
    // The signal may already have fired before wait() starts, so a count of 1 is accepted too.
    QVERIFY(ended.wait(5000) || ended.count() == 1);
    QVERIFY(boxes.texts().contains(QStringLiteral("服务器端已经中止您的使用！程序将退出！")));
    // The ended session's row is removed from the state model, leaving the other client's row.
    QCOMPARE(dm.state()->rowCount(), 1);
}

QTEST_MAIN(TestMessageLoop)
#include "tst_message_loop.moc"
