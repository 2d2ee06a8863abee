// The client's side of the link: against a server that speaks the protocol with bare
// texts, one per write, and against a server that goes away.
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "client/session/tdmclient.h"
#include "protocol/gbk.h"
#include "protocol/messages.h"
#include "tests/support/serversettings.h"
#include "widgets/msgbox.h"

using namespace tessor;
using client::TdmClient;

namespace {

// A server of the plain protocol: whatever one read brings is one message, trimmed;
// what it sends is the bare text.
struct PlainServer {
    QTcpServer listener;
    QTcpSocket* peer = nullptr;
    QStringList received;

    PlainServer() {
        listener.listen(QHostAddress::LocalHost);
        QObject::connect(&listener, &QTcpServer::newConnection, [this] {
            peer = listener.nextPendingConnection();
            QObject::connect(peer, &QTcpSocket::readyRead,
                             [this] { received << protocol::trimmed(protocol::fromGbk(peer->readAll())); });
        });
    }
    void send(const QString& text) {
        peer->write(protocol::toGbk(text));
        peer->flush();
    }
};

}  // namespace

class TestClientLink : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void plainServer();
    void serverGoesAway();

private:
    std::unique_ptr<test::TestDatabase> sys_;
    QTemporaryDir dir_;

    std::unique_ptr<TdmClient> client(quint16 port) {
        client::ClientSettings cs;
        cs.path = dir_.filePath(QStringLiteral("Client.ini"));
        cs.serverPort = port;
        cs.systemDatabase = sys_->name();
        auto c = std::make_unique<TdmClient>(cs);
        c->start();
        return c;
    }
};

void TestClientLink::init() { sys_ = std::make_unique<test::TestDatabase>(test::TestDatabase::System); }

void TestClientLink::cleanup() { sys_.reset(); }

void TestClientLink::plainServer() {
    msg::Script boxes;
    PlainServer server;
    auto c = client(server.listener.serverPort());
    // our greeting, read as one message and trimmed, is the greeting of the protocol
    QVERIFY(QTest::qWaitFor([&] { return !server.received.isEmpty(); }, 5000));
    QCOMPARE(server.received.first(), protocol::connectMessage(QStringLiteral("Lan"), c->hostName()));

    // a bare reply, a bare server message, and the bare "Disconnect"
    QSignalSpy linked(c.get(), &TdmClient::systemLinkChanged);
    server.send(protocol::connectReply(test::serverSettings(sys_->name()).lanString()) + QStringLiteral("  "));
    QVERIFY(linked.wait(10000));
    QCOMPARE(linked.first().first().toBool(), true);
    QVERIFY(c->accountBooksOpen());
    server.send(protocol::serverMessage({QStringLiteral("请保存")}));
    QVERIFY(QTest::qWaitFor([&] { return boxes.shown().size() == 1; }, 5000));
    QVERIFY(boxes.last().endsWith(QStringLiteral("]:\r\n\r\n请保存")));

    // a logout, as a plain server sees it: "Close", then the greeting without a link kind
    server.received.clear();
    c->sendLogout();
    QVERIFY(QTest::qWaitFor([&] { return server.received.join(QString()).contains(c->hostName()); }, 5000));
    QVERIFY(server.received.first().startsWith(protocol::closeMessage()));

    QSignalSpy ended(c.get(), &TdmClient::disconnectRequested);
    server.send(protocol::disconnectMessage());
    QVERIFY(ended.wait(5000));
    QCOMPARE(boxes.last(), QStringLiteral("服务器端已经中止您的使用！程序将退出！"));
    // the server closing after "Disconnect" is no lost link
    server.peer->disconnectFromHost();
    QTest::qWait(200);
    QVERIFY(!boxes.texts().contains(TdmClient::linkLostText()));
}

void TestClientLink::serverGoesAway() {
    msg::Script boxes;
    PlainServer server;
    auto c = client(server.listener.serverPort());
    QVERIFY(QTest::qWaitFor([&] { return !server.received.isEmpty(); }, 5000));
    QVERIFY(c->isLinked());
    QSignalSpy lost(c.get(), &TdmClient::linkLost);
    server.peer->disconnectFromHost();
    QVERIFY(lost.wait(5000));
    QCOMPARE(boxes.last(), TdmClient::linkLostText());
    QVERIFY(!c->isLinked());
    // what the clerk does next is told, not pretended
    QVERIFY(!c->send(protocol::closeMessage()));
    QCOMPARE(boxes.last(), QStringLiteral("发送消息失败！"));

    // a server that is not there at all
    const quint16 closedPort = server.listener.serverPort();
    server.listener.close();
    auto d = client(closedPort);
    QVERIFY(QTest::qWaitFor([&] { return boxes.last().startsWith(QStringLiteral("连接服务端失败！")); }, 5000));
}

QTEST_MAIN(TestClientLink)
#include "tst_client_link.moc"
