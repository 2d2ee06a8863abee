#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <thread>

#include "protocol/gbk.h"
#include "protocol/messages.h"
#include "server/session/servercore.h"
#include "server/session/tdmserver.h"
#include "server/log/tfrmserverrecvmsg.h"
#include "server/session/tfrmservermain.h"
#include "tests/support/rawclient.h"
#include "tests/support/serverprocess.h"
#include "tests/support/serversettings.h"
#include "tests/support/testdb.h"
#include "widgets/msgbox.h"

using namespace tessor;
using namespace tessor::server;
using tessor::test::RawClient;
using tessor::test::TestDatabase;

namespace {

// A blocking socket to the server, used from threads of its own while this thread,
// the server's window thread, is kept busy.
int connectBlocking(quint16 port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const timeval timeout{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool writeAll(int fd, const QByteArray& bytes) {
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

ServerSettings settingsFor(const QString& database, quint16 port = 0) {
    ServerSettings s = test::serverSettings(database, port);
    s.remoteServer = QStringLiteral("remote.example,%1").arg(test::clusterParams().port);
    return s;
}

// One server in this process: data module, core and window, started up.
struct Server {
    TdmServer dm;
    ServerCore core{dm};
    TfrmServerMain window{core};
    explicit Server(const ServerSettings& s) : dm(s) {}
    quint16 port() { return core.sessions().port(); }
    int rows() { return dm.state()->rowCount(); }
    QString cell(int row, int column) { return dm.state()->index(row, column).data().toString(); }
};

}  // namespace

class TestServer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void connectByLinkKind_data();
    void connectByLinkKind();
    void closeRemovesOnlyItsOwnRow();
    void logoutInOneRead_data();
    void logoutInOneRead();
    void plainPeerSession();
    void messageSplitOverReads();
    void openAccountUpdatesUsage();
    void startUpWipesState();
    void busyPortLeavesLiveStateAlone();
    void disconnectSelectedByPeerNotPosition();
    void disconnectAllAndEmptyTable();
    void enablingRules();
    void closeQuestion();
    void clientMessagesAreCollected();
    void badInputNeverHurtsOthers();
    void floodsAreBounded();
    void floodWhileWindowThreadIsBusy();
    void databaseOutageIsCaughtUp();
    void processStartAndFailure();
    void headlessProcess();

private:
    std::unique_ptr<TestDatabase> db_;
    std::unique_ptr<Server> srv_;

    std::unique_ptr<RawClient> client(const QString& greeting = {}, bool terminates = true) {
        auto c = std::make_unique<RawClient>();
        c->terminates = terminates;
        if (!c->connectTo(srv_->port())) return nullptr;
        if (!greeting.isEmpty()) c->send(greeting);
        return c;
    }
    // The server's list shows n rows and the table holds what the list shows.
    bool waitRows(int n) {
        return QTest::qWaitFor([&] { return srv_->rows() == n && !srv_->dm.statePending(); }, 5000);
    }
    bool settled() {
        return QTest::qWaitFor([&] { return !srv_->dm.statePending(); }, 5000);
    }
};

void TestServer::init() {
    db_ = std::make_unique<TestDatabase>(TestDatabase::System);
    srv_ = std::make_unique<Server>(settingsFor(db_->name()));
    QVERIFY(srv_->core.startUp(&srv_->window));
    QVERIFY(srv_->core.sessions().isListening());
}

void TestServer::cleanup() {
    srv_.reset();
    db_.reset();
}

void TestServer::connectByLinkKind_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("terminates");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("host");
    const ServerSettings s = settingsFor("x");
    for (const bool t : {true, false}) {
        const char* peer = t ? "terminated" : "plain";
        QTest::addRow("Lan, %s", peer) << "ConnectLanPC-01" << t << "Connect_" + s.lanString() << "PC-01";
        QTest::addRow("Rem, %s", peer) << "ConnectRem远程" << t << "Connect_" + s.remoteString() << "远程";
        // no link kind: the greeting after a logout, from a new connection
        QTest::addRow("other, %s", peer) << "ConnectXyzHOST" << t << QString() << "XyzHOST";
        QTest::addRow("blanks around, %s", peer) << "  ConnectLanPC \r\n" << t << "Connect_" + s.lanString() << "PC";
    }
}

void TestServer::connectByLinkKind() {
    QFETCH(QString, message);
    QFETCH(bool, terminates);
    QFETCH(QString, reply);
    QFETCH(QString, host);
    auto c = client(message, terminates);
    QVERIFY(c);
    if (reply.isEmpty()) {
        QVERIFY(c->silent());
    } else {
        QCOMPARE(c->next(), reply);
        // a plain peer gets the bare text back
        QCOMPARE(c->serverTerminates(), terminates);
    }
    QVERIFY(waitRows(1));
    QCOMPARE(srv_->cell(0, StateModel::User), host);
    QCOMPARE(srv_->cell(0, StateModel::Ip), QStringLiteral("127.0.0.1"));
    QCOMPARE(srv_->cell(0, StateModel::Port).toInt(), int(c->localPort()));
    // the table in the database holds the same row
    QCOMPARE(db_->connection().scalar("select lUser from tState where lPort = :p", {{"p", c->localPort()}}).toString(),
             host);
}

void TestServer::closeRemovesOnlyItsOwnRow() {
    auto a = client("ConnectLanA");
    auto b = client("ConnectRemB");
    QVERIFY(a->next().startsWith("Connect_Provider="));
    QVERIFY(b->next().contains("Data Source=remote.example"));
    QVERIFY(waitRows(2));
    a->send("Close");
    QVERIFY(waitRows(1));
    QCOMPARE(srv_->cell(0, StateModel::User), QStringLiteral("B"));
    QCOMPARE(db_->connection().scalar("select count(*) from tState").toInt(), 1);
    QVERIFY(a->silent(100));
}

void TestServer::logoutInOneRead_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("terminates");
    for (const bool t : {true, false}) {
        const char* peer = t ? "terminated" : "plain";
        QTest::addRow("long host, %s", peer) << "OFFICE7" << t;
        QTest::addRow("short host, %s", peer) << "PC" << t;
        // the re-greeting "ConnectLanPC" looks like a greeting with a link kind
        QTest::addRow("host beginning with a link kind, %s", peer) << "LanPC" << t;
    }
}

void TestServer::logoutInOneRead() {
    QFETCH(QString, host);
    QFETCH(bool, terminates);
    auto c = client(protocol::connectMessage("Lan", host), terminates);
    QVERIFY(!c->next().isNull());
    QVERIFY(waitRows(1));
    c->send(protocol::openAccountMessage("演示", "张三"));
    QVERIFY(QTest::qWaitFor([&] { return srv_->cell(0, StateModel::AccountName) == "演示"; }, 5000));
    // "Close" and the re-greeting arrive in one read
    c->sendBytes(protocol::Framer::encode("Close", terminates) +
                 protocol::Framer::encode(protocol::reconnectMessage(host), terminates));
    QVERIFY(QTest::qWaitFor([&] { return srv_->rows() == 1 && srv_->cell(0, StateModel::AccountName).isEmpty(); },
                            5000));
    // the same host name as before, in the window and in the log
    QCOMPARE(srv_->cell(0, StateModel::User), host);
    QVERIFY(c->silent());  // no second connection string
    QVERIFY(settled());
    QCOMPARE(db_->connection().scalar("select count(*) from tLog where lUser = :h", {{"h", host}}).toInt(), 2);
    QCOMPARE(db_->connection().scalar("select count(*) from tLog where lOuttime is not null and lAccountName = '演示'")
                 .toInt(),
             1);
}

// A peer that speaks the protocol with one bare text per write, as it is described.
void TestServer::plainPeerSession() {
    auto c = client("ConnectLanPLAIN", false);
    QVERIFY(c->next().startsWith("Connect_Provider="));
    QVERIFY(waitRows(1));
    c->send("OpenAccount~Acco帐套~User张三");
    QVERIFY(QTest::qWaitFor([&] { return srv_->cell(0, StateModel::OperateName) == "张三"; }, 5000));
    c->send(protocol::clientMessage("PLAIN", "你好"));
    QVERIFY(QTest::qWaitFor([&] { return srv_->core.received().size() == 7; }, 5000));
    QCOMPARE(srv_->core.received()[4], QStringLiteral("你好"));
    // the server's own messages reach it bare, "Disconnect" as the whole text
    QVERIFY(srv_->core.broadcast(protocol::serverMessage({"第一行"})) == 1);
    QCOMPARE(c->next(), QStringLiteral("MSG\r\n第一行"));
    srv_->core.disconnectRow(0);
    QCOMPARE(c->next(), QStringLiteral("Disconnect"));
    QVERIFY(!c->serverTerminates());
    QVERIFY(c->waitClosed());
    QVERIFY(waitRows(0));
    QCOMPARE(db_->connection().scalar("select count(*) from tLog where lOuttime is not null and lAccountName = '帐套'")
                 .toInt(),
             1);
}

void TestServer::messageSplitOverReads() {
    // a peer that has ended a message with a NUL gets its next one whole
    auto c = client("Close");
    const QByteArray m = protocol::Framer::encode("ConnectLan车间");
    c->sendBytes(m.left(12));  // inside the first Chinese character
    QVERIFY(c->silent(200));
    QCOMPARE(srv_->rows(), 0);
    c->sendBytes(m.mid(12));
    QVERIFY(!c->next().isNull());
    QVERIFY(waitRows(1));
    QCOMPARE(srv_->cell(0, StateModel::User), QStringLiteral("车间"));
}

void TestServer::openAccountUpdatesUsage() {
    auto a = client("ConnectLanA");
    auto b = client("ConnectLanB");
    QVERIFY(waitRows(2));
    QCOMPARE(srv_->dm.usage()->rowCount(), 0);
    b->send("OpenAccount~Acco 演示 帐套~User 张 三");
    QVERIFY(QTest::qWaitFor([&] { return srv_->dm.usage()->rowCount() == 1; }, 5000));
    QCOMPARE(srv_->cell(1, StateModel::AccountName), QStringLiteral(" 演示 帐套"));
    QCOMPARE(srv_->cell(1, StateModel::OperateName), QStringLiteral(" 张 三"));
    QCOMPARE(srv_->dm.usage()->index(0, StateModel::User).data().toString(), QStringLiteral("B"));
    QCOMPARE(srv_->dm.usage()->headerData(StateModel::User, Qt::Horizontal, Qt::DisplayRole).toString(),
             QStringLiteral("客户机名"));
    // markers the wrong way round, or a sender without a row: nothing changes
    a->send("OpenAccount~UserX~AccoY");
    auto stranger = client("OpenAccount~AccoZ~UserZ");
    b->send("OpenAccount~Acco第二~User李四");
    QVERIFY(QTest::qWaitFor([&] { return srv_->cell(1, StateModel::AccountName) == "第二"; }, 5000));
    QCOMPARE(srv_->cell(0, StateModel::AccountName), QString());
    QCOMPARE(srv_->rows(), 2);
    QVERIFY(settled());
    QCOMPARE(db_->connection().scalar("select lOperateName from tState where lUser = 'B'").toString(),
             QStringLiteral("李四"));
    QCOMPARE(db_->connection().scalar("select count(*) from tState where lAccountName <> ''").toInt(), 1);
}

void TestServer::startUpWipesState() {
    srv_.reset();
    db_->run("insert into tState(lIp, lUser, lPort) values ('10.0.0.9', 'OLD', 1234)");
    srv_ = std::make_unique<Server>(settingsFor(db_->name()));
    QVERIFY(srv_->core.startUp(&srv_->window));
    QCOMPARE(srv_->rows(), 0);
    QCOMPARE(db_->connection().scalar("select count(*) from tState").toInt(), 0);
    // the wiped session is logged with the start-up time as its out time
    QCOMPARE(db_->connection().scalar("select count(*) from tLog where lUser = 'OLD' and lOuttime is not null").toInt(),
             1);
}

void TestServer::busyPortLeavesLiveStateAlone() {
    auto c = client("ConnectLanLIVE");
    QVERIFY(waitRows(1));
    msg::Script boxes;
    Server second(settingsFor(db_->name(), srv_->port()));
    QVERIFY(second.core.startUp(&second.window));  // runs on, without clients
    QVERIFY(!second.core.sessions().isListening());
    QCOMPARE(boxes.shown().size(), 1);
    QCOMPARE(boxes.shown()[0].kind, msg::Kind::Error);
    QCOMPARE(db_->connection().scalar("select count(*) from tState").toInt(), 1);
    QCOMPARE(second.rows(), 1);  // it shows the live table
}

void TestServer::disconnectSelectedByPeerNotPosition() {
    // A connects first but greets last, so its row and its connection have different positions.
    auto a = client();
    auto b = client("ConnectLanB");
    QVERIFY(waitRows(1));
    a->send("ConnectLanA");
    QVERIFY(waitRows(2));
    QVERIFY(!a->next().isNull());
    QVERIFY(!b->next().isNull());
    srv_->window.setRights({false, false, false, false, false, true});
    srv_->window.applyNewClientRule();
    QVERIFY(srv_->window.acDisconnect->isEnabled());
    srv_->window.clientGrid()->setCurrentIndex(srv_->dm.state()->index(0, 0));  // row of B
    msg::Script boxes;
    boxes.answer(msg::Answer::Yes);
    srv_->window.acDisconnect->trigger();
    QCOMPARE(boxes.last(), QStringLiteral("是否断开当前客户机?"));
    QCOMPARE(b->next(), QStringLiteral("Disconnect"));
    QVERIFY(b->waitClosed());
    QCOMPARE(srv_->rows(), 1);
    QCOMPARE(srv_->cell(0, StateModel::User), QStringLiteral("A"));
    QVERIFY(a->silent(200));
    QCOMPARE(a->socket.state(), QAbstractSocket::ConnectedState);
    // answering No leaves the client alone
    boxes.answer(msg::Answer::No);
    srv_->window.clientGrid()->setCurrentIndex(srv_->dm.state()->index(0, 0));
    srv_->window.acDisconnect->trigger();
    QCOMPARE(srv_->rows(), 1);
}

void TestServer::disconnectAllAndEmptyTable() {
    msg::Script boxes;
    srv_->window.setRights({false, false, false, false, false, true});
    // with an empty table nothing is sent and nothing breaks
    auto idle = client();
    srv_->window.disconnectAllClients();
    QVERIFY(idle->silent(200));
    auto a = client("ConnectLanA");
    auto b = client("ConnectLanB");
    auto c = client("ConnectLanC");
    QVERIFY(waitRows(3));
    for (auto* x : {a.get(), b.get(), c.get()}) QVERIFY(!x->next().isNull());
    srv_->window.disconnectAllClients();
    for (auto* x : {a.get(), b.get(), c.get()}) {
        QCOMPARE(x->next(), QStringLiteral("Disconnect"));
        QVERIFY(x->waitClosed());
    }
    QCOMPARE(srv_->rows(), 0);
    QCOMPARE(db_->connection().scalar("select count(*) from tState").toInt(), 0);
    QVERIFY(idle->silent(100));  // a connection without a row is not in the table
    QVERIFY(!srv_->window.acDisconnectAll->isEnabled());
    QVERIFY(!srv_->window.acSendMsg->isEnabled());
}

void TestServer::enablingRules() {
    TfrmServerMain& w = srv_->window;
    QVERIFY(w.acLogin->isEnabled());
    QVERIFY(!w.acLogout->isEnabled());
    QVERIFY(!w.mnAccounts->isEnabled());
    QVERIFY(!w.mnSecurity->isEnabled());
    // without the client-control right a new client enables only the message actions
    auto a = client("ConnectLanA");
    QVERIFY(waitRows(1));
    QVERIFY(QTest::qWaitFor([&] { return w.acSendMsg->isEnabled(); }, 2000));
    QVERIFY(w.acRecvMsg->isEnabled());
    QVERIFY(!w.acDisconnect->isEnabled());
    w.setRights({true, false, true, false, true, true});
    auto b = client("ConnectLanB");
    QVERIFY(waitRows(2));
    QVERIFY(QTest::qWaitFor([&] { return w.acDisconnect->isEnabled(); }, 2000));
    QVERIFY(w.acDisconnectAll->isEnabled());
    // with one client left everything stays; after the last "Close" the four go
    a->send("Close");
    QVERIFY(waitRows(1));
    QVERIFY(w.acDisconnect->isEnabled());
    QVERIFY(w.acSendMsg->isEnabled());
    b->send("Close");
    QVERIFY(waitRows(0));
    QVERIFY(QTest::qWaitFor([&] { return !w.acSendMsg->isEnabled(); }, 2000));
    QVERIFY(!w.acDisconnect->isEnabled());
    QVERIFY(!w.acDisconnectAll->isEnabled());
    QVERIFY(!w.acRecvMsg->isEnabled());
    // login and logout
    w.applyLogin(true);
    QVERIFY(w.mnAccounts->isEnabled() && w.mnSecurity->isEnabled());
    QVERIFY(!w.acLogin->isEnabled() && w.acLogout->isEnabled());
    QVERIFY(w.acNewBook->isEnabled() && !w.acDeleteBook->isEnabled() && w.acImportBook->isEnabled());
    QVERIFY(!w.acAdminManage->isEnabled() && w.acServerLog->isEnabled());
    QVERIFY(!w.acDisconnect->isEnabled());  // no client
    msg::Script boxes;
    boxes.answer(msg::Answer::Yes);
    w.acLogout->trigger();
    QCOMPARE(boxes.last(), QStringLiteral("是否确定要注销?"));
    QVERIFY(!w.mnAccounts->isEnabled() && w.acLogin->isEnabled() && !w.acLogout->isEnabled());
    QVERIFY(w.right(TfrmServerMain::NewBook));  // the flags stay after a logout
}

void TestServer::closeQuestion() {
    msg::Script boxes;
    boxes.answer(msg::Answer::Cancel);
    srv_->window.show();
    srv_->window.close();
    QCOMPARE(boxes.last(), QStringLiteral("确定关闭服务器端吗？客户机将无法使用！"));
    QVERIFY(srv_->window.isVisible());
    auto a = client("ConnectLanA");
    QVERIFY(waitRows(1));
    QVERIFY(!a->next().isNull());
    boxes.answer(msg::Answer::Cancel);
    srv_->window.close();
    QCOMPARE(boxes.last(), QStringLiteral("确定关闭服务器端吗？客户机将断开连接！"));
    QVERIFY(srv_->window.isVisible());
    QCOMPARE(srv_->rows(), 1);
    boxes.answer(msg::Answer::Ok);
    srv_->window.close();
    QVERIFY(!srv_->window.isVisible());
    QCOMPARE(a->next(), QStringLiteral("Disconnect"));
    QCOMPARE(srv_->rows(), 0);
}

void TestServer::clientMessagesAreCollected() {
    auto a = client("ConnectLanA");
    QVERIFY(waitRows(1));
    QCOMPARE(srv_->core.received(), QStringList{QString()});
    a->send(protocol::clientMessage("A", "第一行\r\n第二行"));
    QVERIFY(QTest::qWaitFor([&] { return srv_->core.received().size() == 8; }, 5000));
    const QStringList r = srv_->core.received();
    QVERIFY(r[1].startsWith("时间："));
    QCOMPARE(r.mid(2), (QStringList{"来自：A", "内容：", "第一行", "第二行", QString(25, u'-'), " "}));
}

void TestServer::badInputNeverHurtsOthers() {
    auto good = client("ConnectLanGOOD");
    QVERIFY(!good->next().isNull());
    // binary noise, unknown texts and a lone NUL change nothing
    auto noisy = client();
    noisy->sendBytes(QByteArray("\x00\xff\xfe\x81\x00garbage\x00\x00", 14));
    noisy->send("OpenAccount");
    noisy->send("Close");  // no row: nothing to delete
    // a message that never ends is dropped with its connection (a plain peer's reads
    // are each one message, and are never kept)
    auto flood = client("Close");
    const QByteArray chunk(64 * 1024, 'C');
    for (int i = 0; i < 20 && flood->socket.state() == QAbstractSocket::ConnectedState; ++i) {
        flood->sendBytes(chunk);
        QTest::qWait(5);
    }
    QVERIFY(flood->waitClosed());
    // half a message from a peer that goes away is never acted on
    auto half = client("Close");
    half->sendBytes(protocol::toGbk("ConnectLanHALF"));
    half->socket.disconnectFromHost();
    QTest::qWait(200);
    QCOMPARE(srv_->rows(), 1);
    auto later = client("ConnectLanLATER");
    QVERIFY(!later->next().isNull());
    QVERIFY(waitRows(2));
    good->send("Close");
    QVERIFY(waitRows(1));
    QCOMPARE(srv_->cell(0, StateModel::User), QStringLiteral("LATER"));
}

void TestServer::floodsAreBounded() {
    TfrmServerRecvMsg list(srv_->core);  // kept open: it must follow without redrawing
    auto flood = client("ConnectLanFLOOD");
    QVERIFY(!flood->next().isNull());
    // greeting again on the same connection adds no second row
    flood->send("ConnectLanFLOOD");
    QVERIFY(!flood->next().isNull());
    QVERIFY(waitRows(1));
    // a message too long for the protocol is refused, the connection goes on
    flood->send("MSG" + QString(70 * 1024, u'x'));
    const int messages = ServerCore::kMaxReceivedLines / 6 + 500;
    QByteArray burst;
    for (int i = 0; i < messages; ++i)
        burst += protocol::Framer::encode(protocol::clientMessage("FLOOD", QString::number(i)));
    flood->sendBytes(burst);
    // others are answered meanwhile
    auto other = client("ConnectLanOTHER");
    QVERIFY(other->next().startsWith("Connect_"));
    const QString last = QString::number(messages - 1);
    QVERIFY(QTest::qWaitFor([&] { return srv_->core.received().contains(last); }, 20000));
    QCOMPARE(srv_->core.received().size(), ServerCore::kMaxReceivedLines);
    QVERIFY(!srv_->core.received().join(QString()).contains(QString(1000, u'x')));
    // the window draws what came in a moment later, in one go
    QVERIFY(QTest::qWaitFor(
        [&] { return list.edList->toPlainText().endsWith(last + "\n" + QString(25, u'-') + "\n "); }, 2000));
    QCOMPARE(list.edList->toPlainText().split(u'\n'), srv_->core.received());
    QVERIFY(waitRows(2));
}

// More messages than the network thread hands on while the window thread is busy: the
// flood waits in the kernel, another client is still greeted, and once the window
// thread takes them every message arrives in order, then the "Close" sent behind them,
// although the peer ended its side of the connection right after sending.
void TestServer::floodWhileWindowThreadIsBusy() {
    const int messages = (ServerCore::kMaxReceivedLines - 1) / 4;  // four lines each: all kept
    QByteArray burst = protocol::Framer::encode("ConnectLanFLOOD");
    for (int i = 0; i < messages; ++i) burst += protocol::Framer::encode("MSG" + QString::number(i));
    burst += protocol::Framer::encode("Close");
    const quint16 port = srv_->port();
    bool flooded = false;
    std::thread flooder([&] {
        const int fd = connectBlocking(port);
        if (fd < 0) return;
        flooded = writeAll(fd, burst);
        // ends its side at once; its reply is read, or closing would reset the connection
        ::shutdown(fd, SHUT_WR);
        char buf[4096];
        while (::recv(fd, buf, sizeof buf, 0) > 0) {
        }
        ::close(fd);
    });
    QThread::msleep(300);  // no event loop here meanwhile
    QByteArray reply;
    std::thread greeter([&] {
        const int fd = connectBlocking(port);
        if (fd < 0 || !writeAll(fd, protocol::Framer::encode("ConnectLanOTHER"))) return;
        char buf[4096];
        for (ssize_t n; !reply.contains('\0') && (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) reply.append(buf, n);
        ::close(fd);
    });
    greeter.join();
    flooder.join();
    QVERIFY(flooded);
    QVERIFY2(reply.startsWith("Connect_"), reply.constData());

    QVERIFY(QTest::qWaitFor([&] { return srv_->core.received().size() == 1 + 4 * messages; }, 20000));
    const QStringList r = srv_->core.received();
    for (int i = 0; i < messages; ++i) {
        QVERIFY2(r[1 + 4 * i].startsWith("时间："), qPrintable(QString::number(i)));
        QCOMPARE(r[2 + 4 * i], QString::number(i));
    }
    // FLOOD's row went with its "Close"; OTHER's connection is gone too, without one
    QVERIFY(waitRows(1));
    QCOMPARE(srv_->cell(0, StateModel::User), QStringLiteral("OTHER"));
    QCOMPARE(db_->connection().scalar("select count(*) from tLog where lUser = 'FLOOD' and lOuttime is not null").toInt(),
             1);
}

void TestServer::processStartAndFailure() {
    // the real program: a greeting answered over a real socket
    test::ServerProcess proc(db_->name());
    QVERIFY2(proc.start(), qPrintable(proc.errors()));
    RawClient c;
    QVERIFY(c.connectTo(proc.port()));
    c.send("ConnectLanPROC");
    QVERIFY(c.next().startsWith("Connect_"));
    QVERIFY(QTest::qWaitFor(
        [&] { return db_->connection().scalar("select count(*) from tState where lUser = 'PROC'").toInt() == 1; },
        5000));
    proc.stop();
    // a system database that cannot be opened ends the process after the box
    test::ServerProcess broken(QStringLiteral("no_such_database"));
    QVERIFY(!broken.start(10000));
    QVERIFY(broken.process().state() == QProcess::NotRunning || broken.process().waitForFinished(5000));
    QVERIFY(broken.process().exitCode() != 0);
    QVERIFY(broken.errors().contains("MSGBOX error: 获取数据失败！"));
}

// The database goes away under a running server (a restart, a network cut) and comes
// back: clients are answered all along, and tState and tLog catch up with what
// happened meanwhile.
void TestServer::databaseOutageIsCaughtUp() {
    auto a = client("ConnectLanBEFORE");
    QVERIFY(a && a->next().startsWith("Connect_"));
    QVERIFY(waitRows(1));
    auto has = [&](const QString& text) {
        return srv_->core.received().join(u'\n').contains(text);
    };

    const QString name = db_->name();
    Connection& db = db_->connection();  // opened while it still can be
    test::clusterExec("alter database " + name + " allow_connections false");
    db.exec("select pg_terminate_backend(pid) from pg_stat_activity "
                           "where datname = :db and pid <> pg_backend_pid()", {{"db", name}});
    a->send("Close");
    auto b = client("ConnectLanDURING");
    QVERIFY(b && b->next().startsWith("Connect_"));
    auto c = client("ConnectLanGONE");
    QVERIFY(c && c->next().startsWith("Connect_"));
    c->send("Close");
    QVERIFY(QTest::qWaitFor([&] { return has("与数据库的连接已中断"); }, 5000));
    QVERIFY(srv_->dm.statePending());

    test::clusterExec("alter database " + name + " allow_connections true");
    QVERIFY(QTest::qWaitFor([&] { return has("与数据库的连接已恢复"); }, 5000));
    QVERIFY(settled());
    QCOMPARE(db.scalar("select string_agg(lUser, ',' order by lID) from tState").toString(), QStringLiteral("DURING"));
    QCOMPARE(db.scalar("select string_agg(lUser || ':' || (lOuttime is null)::text, ',' order by lID) from tLog")
                 .toString(),
             QStringLiteral("BEFORE:false,DURING:true,GONE:false"));
    auto d = client("ConnectLanAFTER");
    QVERIFY(d && d->next().startsWith("Connect_"));
    QVERIFY(waitRows(2));
    QCOMPARE(db.scalar("select count(*) from tState where lUser = 'AFTER'").toInt(), 1);
}

// The service without windows, as it runs on a database host with no desktop.
void TestServer::headlessProcess() {
    srv_.reset();
    db_->run("insert into tState(lIp, lUser, lPort) values ('10.0.0.9', 'OLD', 1234)");
    test::ServerProcess proc(db_->name());
    proc.headless = true;
    QVERIFY2(proc.start(), qPrintable(proc.errors()));
    QCOMPARE(db_->connection().scalar("select count(*) from tState").toInt(), 0);
    RawClient ours;
    RawClient plain;
    plain.terminates = false;
    QVERIFY(ours.connectTo(proc.port()) && plain.connectTo(proc.port()));
    ours.send("ConnectLanOURS");
    plain.send("ConnectRemPLAIN");
    QVERIFY(ours.next().startsWith("Connect_"));
    QVERIFY(plain.next().startsWith("Connect_"));
    ours.send("OpenAccount~Acco演示~User张三");
    plain.send(protocol::clientMessage("PLAIN", "在吗"));
    QVERIFY(QTest::qWaitFor(
        [&] { return db_->connection().scalar("select count(*) from tState where lAccountName = '演示'").toInt() == 1; },
        5000));
    // SIGTERM: every client is told and closed, the sessions are logged out
    proc.process().terminate();
    QCOMPARE(ours.next(), QStringLiteral("Disconnect"));
    QCOMPARE(plain.next(), QStringLiteral("Disconnect"));
    QVERIFY(ours.waitClosed() && plain.waitClosed());
    // it may have ended already while the clients were waited for
    QVERIFY(proc.process().state() == QProcess::NotRunning || proc.process().waitForFinished(5000));
    QCOMPARE(proc.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(proc.process().exitCode(), 0);
    QCOMPARE(db_->connection().scalar("select count(*) from tState").toInt(), 0);
    QCOMPARE(db_->connection().scalar("select count(*) from tLog where lOuttime is null").toInt(), 0);
    QCOMPARE(db_->connection().scalar("select count(*) from tLog where lUser in ('OURS', 'PLAIN')").toInt(), 2);
    QVERIFY(proc.output().contains("在吗"));
}

QTEST_MAIN(TestServer)
#include "tst_server.moc"
