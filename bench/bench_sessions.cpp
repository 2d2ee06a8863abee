// 1,000 concurrent raw clients against a real Tessorsrv: each connects, greets,
// waits for the connection string, opens an account book and closes. Half of them
// speak the plain protocol (bare texts, one per write), half end each message with a
// NUL as our client does. Reports the reply latency, the total time, the server's peak
// memory, and checks that no message was lost (every session logged with its account
// book and out time).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "protocol/framer.h"
#include "tests/support/serverprocess.h"
#include "tests/support/testdb.h"

using namespace tessor;

namespace {

struct Client {
    QTcpSocket socket;
    protocol::Framer framer;
    QElapsedTimer sent;
    qint64 latencyUs = -1;
    bool terminates = true;
    void send(const QString& m) {
        socket.write(protocol::Framer::encode(m, terminates));
        socket.flush();
    }
};

qint64 peakKb(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const int n = argc > 1 ? atoi(argv[1]) : 1000;

    test::TestDatabase db(test::TestDatabase::System);
    test::ServerProcess server(db.name());
    if (!server.start()) {
        fprintf(stderr, "server did not start: %s\n", qPrintable(server.errors()));
        return 1;
    }
    const qint64 idleKb = peakKb(server.pid());

    std::vector<std::unique_ptr<Client>> clients;
    clients.reserve(size_t(n));
    int done = 0;
    QElapsedTimer total;
    total.start();
    for (int i = 0; i < n; ++i) {
        auto c = std::make_unique<Client>();
        Client* p = c.get();
        p->terminates = i % 2 == 0;
        QObject::connect(&p->socket, &QTcpSocket::connected, [p, i] {
            p->sent.start();
            p->send(QStringLiteral("ConnectLanBENCH%1").arg(i));
        });
        QObject::connect(&p->socket, &QTcpSocket::readyRead, [p, i, &done, n, &app] {
            for (const QString& m : p->framer.feed(p->socket.readAll())) {
                if (!m.startsWith(QLatin1String("Connect_")) || p->latencyUs >= 0) continue;
                p->latencyUs = p->sent.nsecsElapsed() / 1000;
                p->send(QStringLiteral("OpenAccount~Acco演示帐套~User用户%1").arg(i));
                // a plain peer's two writes could arrive as one read, which the plain
                // protocol takes for one message: its clerk works a while before closing
                if (p->terminates)
                    p->send(QStringLiteral("Close"));
                else
                    QTimer::singleShot(50, &p->socket, [p] { p->send(QStringLiteral("Close")); });
                if (++done == n) app.quit();
            }
        });
        p->socket.connectToHost(QStringLiteral("127.0.0.1"), server.port());
        clients.push_back(std::move(c));
    }
    QTimer::singleShot(120000, &app, &QCoreApplication::quit);
    app.exec();
    const qint64 repliedMs = total.elapsed();

    // every session's three messages are handled once tState is empty and each log row is closed
    Connection& sys = db.connection();
    auto settled = [&] {
        return sys.scalar(QStringLiteral("select count(*) from tLog where lOuttime is not null and lAccountName <> ''"))
                   .toInt() == n &&
               sys.scalar(QStringLiteral("select count(*) from tState")).toInt() == 0;
    };
    QElapsedTimer wait;
    wait.start();
    while (!settled() && wait.elapsed() < 60000) {
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }
    const qint64 totalMs = total.elapsed();
    const qint64 peak = peakKb(server.pid());

    std::vector<qint64> lat;
    for (auto& c : clients)
        if (c->latencyUs >= 0) lat.push_back(c->latencyUs);
    std::sort(lat.begin(), lat.end());
    auto pct = [&](double p) { return lat.empty() ? -1.0 : lat[size_t(p * double(lat.size() - 1))] / 1000.0; };
    const int logged = sys.scalar(QStringLiteral("select count(*) from tLog")).toInt();
    const int complete =
        sys.scalar(QStringLiteral("select count(*) from tLog where lOuttime is not null and lAccountName = '演示帐套'"))
            .toInt();

    printf("clients: %d, replies: %zu, logged sessions: %d, complete (account + out time): %d, tState left: %d\n", n,
           lat.size(), logged, complete, sys.scalar(QStringLiteral("select count(*) from tState")).toInt());
    printf("reply latency: p50 %.1f ms, p99 %.1f ms, max %.1f ms\n", pct(0.5), pct(0.99), pct(1.0));
    printf("all replies after %lld ms; all sessions settled after %lld ms\n", repliedMs, totalMs);
    printf("server peak memory (VmHWM): %lld KiB (%lld KiB before the clients)\n", peak, idleKb);
    const bool ok = int(lat.size()) == n && complete == n && logged == n;
    printf("%s\n", ok ? "OK: no message lost" : "FAILED: messages lost");
    return ok ? 0 : 1;
}
