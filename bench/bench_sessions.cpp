// 1,000 clients connecting at once to a real Tessorsrv: each greets, waits for the
// connection string, opens an account book and closes. Half of them speak the plain
// protocol (bare texts, one per write), half end each message with a NUL as our client
// does. Reports the reply latency, the total time, the server's peak memory, and checks
// that no message was lost (every session logged with its account book and out time).
//
// The clients are plain non-blocking sockets on one epoll loop, and a reply's latency
// runs from just before the greeting is written to the kernel's receive timestamp of
// the reply, so the figure is the server's and not this loop's.
//   bench_sessions [CLIENTS] [--windowed] [--flood MESSAGES]
// --flood: one more client sends that many MSG messages while the others connect; a
// server without windows must print every one of them, in order.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

#include "protocol/framer.h"
#include "tests/support/serverprocess.h"
#include "tests/support/testdb.h"

using namespace tessor;

namespace {

qint64 nowNs() {
    timespec t;
    clock_gettime(CLOCK_REALTIME, &t);  // the clock of SO_TIMESTAMPNS
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

struct Client {
    int fd = -1;
    bool terminates = true;
    bool greeted = false;
    bool replied = false;
    qint64 sentNs = 0;
    qint64 latencyUs = -1;
    QByteArray in;
    void send(const QString& m) {
        const QByteArray b = protocol::Framer::encode(m, terminates);
        if (::write(fd, b.constData(), size_t(b.size())) != b.size()) perror("write");
    }
};

qint64 peakKb(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

// CPU time of a process so far (user + system), in ms.
qint64 cpuMs(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QList<QByteArray> fields = f.readAll().split(')').last().split(' ');
    // after the name: state is field 3 of stat, utime 14, stime 15
    return (fields.value(12).toLongLong() + fields.value(13).toLongLong()) * 1000 / sysconf(_SC_CLK_TCK);
}

// Reads what is there; returns the kernel's receive time of the first bytes.
qint64 readTimed(Client& c) {
    qint64 stamp = 0;
    for (;;) {
        char buf[4096];
        char control[CMSG_SPACE(sizeof(timespec))];
        iovec iov{buf, sizeof buf};
        msghdr m{};
        m.msg_iov = &iov;
        m.msg_iovlen = 1;
        m.msg_control = control;
        m.msg_controllen = sizeof control;
        const ssize_t n = ::recvmsg(c.fd, &m, 0);
        if (n <= 0) break;
        for (cmsghdr* h = CMSG_FIRSTHDR(&m); h; h = CMSG_NXTHDR(&m, h))
            if (h->cmsg_level == SOL_SOCKET && h->cmsg_type == SCM_TIMESTAMPNS && stamp == 0) {
                timespec t;
                memcpy(&t, CMSG_DATA(h), sizeof t);
                stamp = qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
            }
        c.in.append(buf, n);
    }
    return stamp;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const int n = argc > 1 && argv[1][0] != '-' ? atoi(argv[1]) : 1000;
    const bool windowed = app.arguments().contains(QStringLiteral("--windowed"));
    const qsizetype floodAt = app.arguments().indexOf(QStringLiteral("--flood"));
    const int floodMessages = floodAt > 0 ? app.arguments().value(floodAt + 1).toInt() : 0;

    test::TestDatabase db(test::TestDatabase::System);
    test::ServerProcess server(db.name());
    server.headless = !windowed;
    if (!server.start()) {
        fprintf(stderr, "server did not start: %s\n", qPrintable(server.errors()));
        return 1;
    }
    const qint64 idleKb = peakKb(server.pid());
    const qint64 idleCpu = cpuMs(server.pid());

    const int ep = epoll_create1(0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(server.port());
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::vector<Client> clients;
    clients.resize(size_t(n));
    // the flooding client, blocking: its messages go out while the others connect
    std::thread flooder;
    if (floodMessages > 0) {
        flooder = std::thread([&addr, floodMessages] {
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) return;
            QByteArray all = protocol::Framer::encode(QStringLiteral("ConnectLanFLOOD"));
            for (int i = 0; i < floodMessages; ++i)
                all += protocol::Framer::encode(QStringLiteral("MSG来自：FLOOD\r\n内容：\r\n第%1条").arg(i));
            all += protocol::Framer::encode(QStringLiteral("Close"));
            for (qsizetype done = 0; done < all.size();) {
                const ssize_t w = ::write(fd, all.constData() + done, size_t(all.size() - done));
                if (w <= 0) break;
                done += w;
            }
            ::shutdown(fd, SHUT_WR);
            char buf[4096];
            while (::read(fd, buf, sizeof buf) > 0) {
            }
            ::close(fd);
        });
    }
    QElapsedTimer total;
    total.start();
    for (int i = 0; i < n; ++i) {
        Client& c = clients[size_t(i)];
        c.terminates = i % 2 == 0;
        c.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        const int on = 1;
        setsockopt(c.fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
        if (::connect(c.fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 && errno != EINPROGRESS) {
            perror("connect");
            return 1;
        }
        epoll_event ev{};
        ev.events = EPOLLIN | EPOLLOUT;
        ev.data.u32 = uint32_t(i);
        epoll_ctl(ep, EPOLL_CTL_ADD, c.fd, &ev);
    }
    int replies = 0;
    std::vector<epoll_event> events(256);
    QElapsedTimer deadline;
    deadline.start();
    while (replies < n && deadline.elapsed() < 120000) {
        const int k = epoll_wait(ep, events.data(), int(events.size()), 1000);
        for (int e = 0; e < k; ++e) {
            const int i = int(events[size_t(e)].data.u32);
            Client& c = clients[size_t(i)];
            if ((events[size_t(e)].events & EPOLLOUT) && !c.greeted) {
                c.greeted = true;
                epoll_event ev{};
                ev.events = EPOLLIN;
                ev.data.u32 = uint32_t(i);
                epoll_ctl(ep, EPOLL_CTL_MOD, c.fd, &ev);
                c.sentNs = nowNs();
                c.send(QStringLiteral("ConnectLanBENCH%1").arg(i));
            }
            if (!(events[size_t(e)].events & EPOLLIN)) continue;
            const qint64 stamp = readTimed(c);
            if (c.replied || !c.in.startsWith("Connect_")) continue;
            c.replied = true;
            ++replies;
            c.latencyUs = ((stamp ? stamp : nowNs()) - c.sentNs) / 1000;
            c.send(QStringLiteral("OpenAccount~Acco演示帐套~User用户%1").arg(i));
            // A plain peer's two writes can reach a busy server as one read, which the
            // plain protocol takes for one message: its clerk closes after the burst.
            if (c.terminates) c.send(QStringLiteral("Close"));
        }
    }
    const qint64 repliedMs = total.elapsed();
    if (flooder.joinable()) flooder.join();
    const qint64 burstCpu = cpuMs(server.pid()) - idleCpu;
    QThread::msleep(500);
    for (Client& c : clients)
        if (!c.terminates) c.send(QStringLiteral("Close"));

    // every session's three messages are handled once tState is empty and each log row is closed
    Connection& sys = db.connection();
    auto settled = [&] {
        return sys.scalar(QStringLiteral("select count(*) from tLog where lOuttime is not null and lAccountName <> ''"))
                   .toInt() == n &&
               sys.scalar(QStringLiteral("select count(*) from tState")).toInt() == 0;
    };
    QElapsedTimer wait;
    wait.start();
    while (!settled() && wait.elapsed() < 60000) QThread::msleep(20);
    const qint64 totalMs = total.elapsed();
    const qint64 peak = peakKb(server.pid());

    // a server without windows prints every client message: the flood's, all in order
    int floodKept = 0;
    bool floodInOrder = true;
    if (floodMessages > 0 && !windowed) {
        const QString last = QStringLiteral("第%1条").arg(floodMessages - 1);
        QElapsedTimer printed;
        printed.start();
        while (!server.output().contains(last) && printed.elapsed() < 30000) QThread::msleep(50);
        static const QRegularExpression line(QStringLiteral("^第(\\d+)条$"), QRegularExpression::MultilineOption);
        for (auto m = line.globalMatch(server.output()); m.hasNext();) {
            floodInOrder = floodInOrder && m.next().captured(1).toInt() == floodKept;
            ++floodKept;
        }
    }

    std::vector<qint64> lat;
    for (const Client& c : clients)
        if (c.latencyUs >= 0) lat.push_back(c.latencyUs);
    std::sort(lat.begin(), lat.end());
    auto pct = [&](double p) { return lat.empty() ? -1.0 : double(lat[size_t(p * double(lat.size() - 1))]) / 1000.0; };
    const int logged = sys.scalar(QStringLiteral("select count(*) from tLog")).toInt();
    const int complete =
        sys.scalar(QStringLiteral("select count(*) from tLog where lOuttime is not null and lAccountName = '演示帐套'"))
            .toInt();

    if (floodMessages > 0) printf("with %d MSG messages from one more client meanwhile\n", floodMessages);
    printf("%s server; clients: %d (half plain), replies: %zu, logged sessions: %d, complete (account + out time): %d, "
           "tState left: %d\n",
           windowed ? "windowed" : "headless", n, lat.size(), logged, complete,
           sys.scalar(QStringLiteral("select count(*) from tState")).toInt());
    printf("reply latency: p50 %.1f ms, p99 %.1f ms, max %.1f ms\n", pct(0.5), pct(0.99), pct(1.0));
    printf("all replies after %lld ms (%.0f clients/s; the server used %lld ms of CPU meanwhile); all sessions "
           "settled after %lld ms\n",
           repliedMs, repliedMs > 0 ? n * 1000.0 / double(repliedMs) : 0.0, burstCpu, totalMs);
    if (floodMessages > 0 && !windowed)
        printf("flood messages kept: %d of %d%s\n", floodKept, floodMessages, floodInOrder ? ", in order" : ", OUT OF ORDER");
    printf("server peak memory (VmHWM): %lld KiB (%lld KiB before the clients, %.1f KiB per client)\n", peak, idleKb,
           double(peak - idleKb) / n);
    const bool floodOk = windowed || (floodKept == floodMessages && floodInOrder);
    const bool ok = int(lat.size()) == n && complete == n && logged == n + (floodMessages > 0 ? 1 : 0) && floodOk;
    if (!ok) {
        QSqlQuery q = sys.exec(QStringLiteral("select lUser, lAccountName, lOuttime from tLog "
                                              "where lOuttime is null or lAccountName = '' order by lID limit 5"));
        while (q.next())
            printf("  not settled: %s [%s] out %s\n", qPrintable(q.value(0).toString()),
                   qPrintable(q.value(1).toString()), qPrintable(q.value(2).toString()));
    }
    printf("%s\n", ok ? "OK: no message lost" : "FAILED: messages lost");
    for (Client& c : clients) ::close(c.fd);
    ::close(ep);
    return ok ? 0 : 1;
}
