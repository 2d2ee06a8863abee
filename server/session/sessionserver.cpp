#include "server/session/sessionserver.h"

#include <QHash>
#include <QList>
#include <QMutex>

#include <algorithm>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>

#include "protocol/framer.h"
#include "protocol/messages.h"

namespace tessor::server {

namespace {
using Peer = std::pair<QString, quint16>;
constexpr qsizetype kMaxOutput = 4 << 20;  // a peer that reads nothing is dropped past this
// No message of the protocol comes near this; a longer one is refused (a peer that ends
// its messages and sends this much without an end is dropped).
constexpr qsizetype kMaxMessageBytes = 64 << 10;
constexpr qsizetype kMaxReadBytes = 1 << 20;  // read per turn, so one peer cannot starve the rest
}  // namespace

class SessionServer::Network {
public:
    explicit Network(SessionServer& owner) : owner_(owner) {}
    ~Network() { stop(); }

    bool listen(quint16 port, QString& error);
    void start();
    void stop();
    bool listening() const { return listenFd_ >= 0; }
    quint16 port() const { return port_; }

    void setReplies(const QString& lan, const QString& remote) {
        QMutexLocker lock(&mutex_);
        lanReply_ = lan;
        remoteReply_ = remote;
    }
    void setAllowed(const QList<QPair<QHostAddress, int>>& ranges, bool all) {
        QMutexLocker lock(&mutex_);
        allowed_ = ranges;
        allowAll_ = all;
    }
    bool hasPeer(const Peer& p) const {
        QMutexLocker lock(&mutex_);
        return peers_.contains(p);
    }
    bool queue(const Peer& p, const QString& message, bool close) {
        {
            QMutexLocker lock(&mutex_);
            if (!peers_.contains(p)) return false;
            commands_.append(Command{p, message, close});
        }
        wake();
        return true;
    }

private:
    struct Conn {
        int fd;
        Peer peer;
        protocol::Framer framer;
        QString announcedHost;
        QByteArray out;
        bool closing = false;
    };
    struct Command {
        Peer peer;
        QString message;
        bool close;
    };

    void wake() {
        const quint64 one = 1;
        [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
    }
    void run();
    void acceptAll();
    void readFrom(Conn* c);
    void handle(Conn* c, const QString& message);
    void write(Conn* c, const QByteArray& bytes);
    void flushOut(Conn* c);
    void drop(Conn* c);
    void runCommands();

    SessionServer& owner_;
    int listenFd_ = -1;
    int epollFd_ = -1;
    int wakeFd_ = -1;
    quint16 port_ = 0;
    std::thread thread_;
    bool stopping_ = false;  // network thread only

    // network thread only
    QHash<int, Conn*> byFd_;
    QHash<Peer, Conn*> byPeer_;

    mutable QMutex mutex_;  // what both threads read
    QHash<Peer, int> peers_;
    QList<Command> commands_;
    bool stopRequested_ = false;
    QString lanReply_;
    QString remoteReply_;
    QList<QPair<QHostAddress, int>> allowed_;
    bool allowAll_ = true;
};

bool SessionServer::Network::listen(quint16 port, QString& error) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    // a burst of clients must not wait for SYN retries behind a short backlog
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 1024) != 0) {
        error = QStringLiteral("端口 %1: %2").arg(port).arg(QString::fromLocal8Bit(strerror(errno)));
        if (fd >= 0) ::close(fd);
        return false;
    }
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    listenFd_ = fd;
    return true;
}

void SessionServer::Network::start() {
    epollFd_ = ::epoll_create1(EPOLL_CLOEXEC);
    wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = listenFd_;
    ::epoll_ctl(epollFd_, EPOLL_CTL_ADD, listenFd_, &ev);
    ev.data.fd = wakeFd_;
    ::epoll_ctl(epollFd_, EPOLL_CTL_ADD, wakeFd_, &ev);
    thread_ = std::thread([this] { run(); });
}

void SessionServer::Network::stop() {
    if (thread_.joinable()) {
        {
            QMutexLocker lock(&mutex_);
            stopRequested_ = true;
        }
        wake();
        thread_.join();
    }
    for (int* fd : {&listenFd_, &epollFd_, &wakeFd_}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
}

void SessionServer::Network::run() {
    epoll_event events[256];
    // once stopping, what is queued is still written, for a second at most
    int lingerTicks = 10;
    for (;;) {
        if (stopping_) {
            const bool unsent =
                std::any_of(byFd_.cbegin(), byFd_.cend(), [](const Conn* c) { return !c->out.isEmpty(); });
            if (!unsent || lingerTicks-- <= 0) break;
        }
        const int n = ::epoll_wait(epollFd_, events, 256, stopping_ ? 100 : -1);
        for (int i = 0; i < n; ++i) {
            const int fd = events[i].data.fd;
            if (fd == listenFd_) {
                acceptAll();
            } else if (fd == wakeFd_) {
                quint64 v;
                [[maybe_unused]] const ssize_t r = ::read(wakeFd_, &v, sizeof v);
                runCommands();
            } else if (Conn* c = byFd_.value(fd)) {
                if (events[i].events & EPOLLOUT) flushOut(c);
                if (byFd_.contains(fd) && (events[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR))) readFrom(c);
            }
        }
    }
    for (Conn* c : std::as_const(byFd_)) {
        ::close(c->fd);
        delete c;
    }
    byFd_.clear();
    byPeer_.clear();
    QMutexLocker lock(&mutex_);
    peers_.clear();
}

void SessionServer::Network::acceptAll() {
    for (;;) {
        sockaddr_in a{};
        socklen_t len = sizeof a;
        const int fd = ::accept4(listenFd_, reinterpret_cast<sockaddr*>(&a), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;
        char ip[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &a.sin_addr, ip, sizeof ip);
        auto* c = new Conn{fd, Peer{QString::fromLatin1(ip), ntohs(a.sin_port)}, protocol::Framer(kMaxMessageBytes), {},
                           {}};
        byFd_.insert(fd, c);
        byPeer_.insert(c->peer, c);
        {
            QMutexLocker lock(&mutex_);
            peers_.insert(c->peer, fd);
        }
        epoll_event ev{};
        ev.events = EPOLLIN | EPOLLRDHUP;
        ev.data.fd = fd;
        ::epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &ev);
    }
}

void SessionServer::Network::readFrom(Conn* c) {
    QByteArray bytes;
    bool ended = false;
    for (;;) {
        char buf[16384];
        const ssize_t n = ::recv(c->fd, buf, sizeof buf, 0);
        if (n > 0) {
            bytes.append(buf, n);
            if (bytes.size() < kMaxReadBytes) continue;
            break;  // the rest stays readable: epoll reports it again
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (n < 0 && errno == EINTR) continue;
        // a peer that goes away is no error to report: the connection simply leaves
        if (n < 0 && errno != ECONNRESET) {
            const bool linkFailed = errno == ETIMEDOUT || errno == EHOSTUNREACH || errno == ENETUNREACH;
            Q_EMIT owner_.socketError(linkFailed ? ConnectError : ReceiveError);
        }
        ended = true;
        break;
    }
    if (!bytes.isEmpty() && !c->closing) {
        const int fd = c->fd;
        for (const QString& m : c->framer.feed(bytes)) {
            handle(c, m);
            if (!byFd_.contains(fd)) return;
        }
        if (c->framer.overflowed()) ended = true;
    }
    if (ended) drop(c);
}

void SessionServer::Network::handle(Conn* c, const QString& message) {
    if (message.size() > kMaxMessageBytes) {
        qWarning("message of %lld characters from %s:%u refused", qlonglong(message.size()),
                 qPrintable(c->peer.first), c->peer.second);
        return;
    }
    const protocol::ClientRequest r = protocol::parseClientMessage(message);
    if (r.kind != protocol::ClientRequest::Connect) {
        Q_EMIT owner_.messageReceived(c->peer.first, c->peer.second, message);
        return;
    }
    const bool again = !c->announcedHost.isEmpty() && r.greeting == c->announcedHost;
    const QString host = again ? c->announcedHost : r.hostName;
    if (!again && protocol::hasLinkKind(r)) {
        QString reply;
        bool allowed = false;
        {
            QMutexLocker lock(&mutex_);
            reply = r.linkKind == QLatin1String("Lan") ? lanReply_ : remoteReply_;
            const QHostAddress peer(c->peer.first);
            allowed = allowAll_ || std::any_of(allowed_.begin(), allowed_.end(),
                                               [&](const auto& range) { return peer.isInSubnet(range); });
        }
        if (!allowed) {
            // the connection string is for the allowed clients only
            qWarning("Connect from %s:%u refused: not in AllowedClients", qPrintable(c->peer.first), c->peer.second);
            return;
        }
        write(c, protocol::Framer::encode(reply, c->framer.peerTerminates()));
        c->announcedHost = host;
    }
    Q_EMIT owner_.greeted(c->peer.first, c->peer.second, host);
}

void SessionServer::Network::write(Conn* c, const QByteArray& bytes) {
    c->out.append(bytes);
    flushOut(c);
}

void SessionServer::Network::flushOut(Conn* c) {
    while (!c->out.isEmpty()) {
        const ssize_t n = ::send(c->fd, c->out.constData(), size_t(c->out.size()), MSG_NOSIGNAL);
        if (n > 0) {
            c->out.remove(0, n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        Q_EMIT owner_.socketError(SendError);
        drop(c);
        return;
    }
    if (c->out.size() > kMaxOutput) {
        drop(c);
        return;
    }
    if (c->out.isEmpty() && c->closing) {
        drop(c);
        return;
    }
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLRDHUP | (c->out.isEmpty() ? 0u : uint32_t(EPOLLOUT));
    ev.data.fd = c->fd;
    ::epoll_ctl(epollFd_, EPOLL_CTL_MOD, c->fd, &ev);
}

void SessionServer::Network::drop(Conn* c) {
    ::epoll_ctl(epollFd_, EPOLL_CTL_DEL, c->fd, nullptr);
    // unread input would turn the close into a reset, which can cost the peer the
    // last message ("Disconnect") before it has read it
    char buf[4096];
    while (::recv(c->fd, buf, sizeof buf, 0) > 0) {
    }
    ::close(c->fd);
    byFd_.remove(c->fd);
    if (byPeer_.value(c->peer) == c) byPeer_.remove(c->peer);
    {
        QMutexLocker lock(&mutex_);
        if (peers_.value(c->peer) == c->fd) peers_.remove(c->peer);
    }
    delete c;
}

void SessionServer::Network::runCommands() {
    QList<Command> commands;
    {
        QMutexLocker lock(&mutex_);
        commands.swap(commands_);
        if (stopRequested_) stopping_ = true;
    }
    for (const Command& cmd : commands) {
        Conn* c = byPeer_.value(cmd.peer);
        if (!c || c->closing) continue;
        if (cmd.close) c->closing = true;
        write(c, protocol::Framer::encode(cmd.message, c->framer.peerTerminates()));
    }
}

SessionServer::SessionServer(QObject* parent) : QObject(parent), net_(std::make_unique<Network>(*this)) {
    qRegisterMetaType<ErrorKind>();
}

SessionServer::~SessionServer() {
    net_->stop();  // no signal comes from the network thread after this
}

bool SessionServer::listen(quint16 port) {
    if (net_->listening()) return true;
    if (!net_->listen(port, error_)) return false;
    net_->start();
    return true;
}

bool SessionServer::isListening() const { return net_->listening(); }
quint16 SessionServer::port() const { return net_->port(); }

void SessionServer::setAllowedClients(const QList<QPair<QHostAddress, int>>& ranges, bool all) {
    net_->setAllowed(ranges, all);
}

void SessionServer::setConnectReplies(const QString& lanReply, const QString& remoteReply) {
    net_->setReplies(lanReply, remoteReply);
}

bool SessionServer::hasPeer(const QString& ip, quint16 port) const { return net_->hasPeer({ip, port}); }

bool SessionServer::send(const QString& ip, quint16 port, const QString& message) {
    return net_->queue({ip, port}, message, false);
}

bool SessionServer::sendAndClose(const QString& ip, quint16 port, const QString& message) {
    return net_->queue({ip, port}, message, true);
}

}  // namespace tessor::server
