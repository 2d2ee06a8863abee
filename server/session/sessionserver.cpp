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
constexpr qsizetype kMaxReadBytes = 1 << 20;  // read per turn from a plain peer (one read, one message)
// A peer that ends its messages is read this much at a time, and the next only once
// its messages are handed on: what it sends beyond waits in the kernel.
constexpr qsizetype kReadSlice = 16 << 10;
// Messages of one connection handled per turn, before the other connections are served.
constexpr int kTurnMessages = 64;
// Events waiting for the window thread beyond which a connection's further messages
// wait where they are (a new client's greeting still goes on), so memory stays bounded
// and the sender is slowed down by the kernel.
constexpr qsizetype kMaxWaiting = 4096;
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
    // What the window thread has not taken yet. The first event of a batch posts one
    // delivery; the network thread is woken when it was holding messages back.
    QList<SessionServer::Incoming> takeArrived() {
        QList<SessionServer::Incoming> batch;
        bool wakeNetwork = false;
        {
            QMutexLocker lock(&mutex_);
            batch.swap(arrived_);
            wakeNetwork = std::exchange(wantsWake_, false);
        }
        if (wakeNetwork) wake();
        return batch;
    }

private:
    struct Conn {
        Conn(int f, const Peer& p) : fd(f), peer(p), framer(kMaxMessageBytes) {}
        int fd;
        Peer peer;
        protocol::Framer framer;
        QString announcedHost;
        QByteArray out;
        bool closing = false;
        QList<QString> inbox;  // read and not handled yet; the socket is not read meanwhile
        qsizetype next = 0;    // first unhandled message of inbox
        bool ended = false;    // the peer has gone (out of epoll): drop once the inbox is handled
        bool greeted = false;  // has sent a Connect message
        uint32_t watched = 0;  // the events asked of epoll
        bool listed = true;    // in epoll
        bool hasInbox() const { return next < inbox.size(); }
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
    // Handles up to kTurnMessages of the connection's inbox; false when it was dropped.
    bool serve(Conn* c);
    void serveWaiting();  // a turn for each connection with messages left
    bool mustWait(const Conn* c, const QString& message);
    void watch(Conn* c);  // the events to hear of, from its state
    void handle(Conn* c, const QString& message);
    void pass(SessionServer::Incoming::Kind kind, const Conn* c, const QString& text);
    void publish();  // hands what this turn brought to the window thread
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
    QList<int> waiting_;  // connections with messages left in their inbox, in turn order
    QList<SessionServer::Incoming> turnArrived_;  // what this turn brought
    bool heldBack_ = false;  // a client message waits for the window thread

    mutable QMutex mutex_;  // what both threads read
    QHash<Peer, int> peers_;
    QList<Command> commands_;
    QList<SessionServer::Incoming> arrived_;
    bool wantsWake_ = false;  // the network thread waits for arrived_ to be taken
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
        // with messages left over, another turn follows at once, unless only client
        // messages are left and the window thread has yet to take what it was given
        const bool more = !waiting_.isEmpty() && !heldBack_;
        const int n = ::epoll_wait(epollFd_, events, 256, stopping_ ? 100 : more ? 0 : -1);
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
                if (byFd_.contains(fd) && (events[i].events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)))
                    readFrom(c);
            }
        }
        if (!stopping_) serveWaiting();
        publish();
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
        auto* c = new Conn(fd, Peer{QString::fromLatin1(ip), ntohs(a.sin_port)});
        byFd_.insert(fd, c);
        byPeer_.insert(c->peer, c);
        {
            QMutexLocker lock(&mutex_);
            peers_.insert(c->peer, fd);
        }
        c->watched = EPOLLIN | EPOLLRDHUP;
        epoll_event ev{};
        ev.events = c->watched;
        ev.data.fd = fd;
        ::epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &ev);
    }
}

void SessionServer::Network::readFrom(Conn* c) {
    if (c->hasInbox()) {
        // only a hang-up or an error is reported while its messages wait: what was
        // read is still handled, and the connection goes after it
        c->ended = true;
        watch(c);
        return;
    }
    QByteArray bytes;
    bool ended = false;
    for (;;) {
        char buf[kReadSlice];
        const ssize_t n = ::recv(c->fd, buf, sizeof buf, 0);
        if (n > 0) {
            bytes.append(buf, n);
            // a plain peer's read is one message: it is read whole
            const bool terminates = c->framer.peerTerminates() || memchr(buf, 0, size_t(n));
            if (!terminates && bytes.size() < kMaxReadBytes) continue;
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
        c->inbox = c->framer.feed(bytes);
        c->next = 0;
        if (c->framer.overflowed()) ended = true;
    }
    if (ended) c->ended = true;
    if (!serve(c) || !c->hasInbox()) return;
    waiting_.append(c->fd);
    watch(c);  // not read again before its messages are handled
}

bool SessionServer::Network::serve(Conn* c) {
    const int fd = c->fd;
    for (int handled = 0; c->hasInbox() && handled < kTurnMessages; ++handled) {
        if (mustWait(c, c->inbox.at(c->next))) {
            heldBack_ = true;
            break;
        }
        handle(c, c->inbox.at(c->next++));
        if (!byFd_.contains(fd)) return false;
    }
    if (c->hasInbox()) return true;
    c->inbox.clear();
    c->next = 0;
    if (c->ended) {
        drop(c);
        return false;
    }
    watch(c);
    return true;
}

void SessionServer::Network::serveWaiting() {
    heldBack_ = false;
    const QList<int> turn = std::exchange(waiting_, {});
    for (const int fd : turn) {
        Conn* c = byFd_.value(fd);
        if (c && c->hasInbox() && serve(c) && c->hasInbox()) waiting_.append(fd);
    }
}

bool SessionServer::Network::mustWait(const Conn* c, const QString& message) {
    QMutexLocker lock(&mutex_);
    if (arrived_.size() + turnArrived_.size() < kMaxWaiting) return false;
    // a new client's greeting is answered however much waits
    if (!c->greeted && protocol::trimmed(message).startsWith(QLatin1String("Connect"))) return false;
    wantsWake_ = true;
    return true;
}

void SessionServer::Network::watch(Conn* c) {
    if (c->ended) {
        // a hang-up cannot be masked: the connection leaves epoll, its inbox is still handled
        if (c->listed) ::epoll_ctl(epollFd_, EPOLL_CTL_DEL, c->fd, nullptr);
        c->listed = false;
        return;
    }
    uint32_t events = c->hasInbox() ? 0u : uint32_t(EPOLLIN | EPOLLRDHUP);
    if (!c->out.isEmpty()) events |= EPOLLOUT;
    if (events == c->watched) return;
    epoll_event ev{};
    ev.events = events;
    ev.data.fd = c->fd;
    ::epoll_ctl(epollFd_, EPOLL_CTL_MOD, c->fd, &ev);
    c->watched = events;
}

void SessionServer::Network::handle(Conn* c, const QString& message) {
    if (message.size() > kMaxMessageBytes) {
        qWarning("message of %lld characters from %s:%u refused", qlonglong(message.size()),
                 qPrintable(c->peer.first), c->peer.second);
        return;
    }
    const protocol::ClientRequest r = protocol::parseClientMessage(message);
    if (r.kind == protocol::ClientRequest::Unknown) return;  // the server ignores it
    if (r.kind != protocol::ClientRequest::Connect) {
        pass(SessionServer::Incoming::Message, c, message);
        return;
    }
    c->greeted = true;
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
    pass(SessionServer::Incoming::Greeting, c, host);
}

void SessionServer::Network::pass(SessionServer::Incoming::Kind kind, const Conn* c, const QString& text) {
    turnArrived_.append(SessionServer::Incoming{kind, c->peer.first, c->peer.second, text});
}

void SessionServer::Network::publish() {
    if (turnArrived_.isEmpty()) return;
    bool first = false;
    {
        QMutexLocker lock(&mutex_);
        first = arrived_.isEmpty();
        if (first)
            arrived_.swap(turnArrived_);
        else
            arrived_.append(std::move(turnArrived_));
    }
    turnArrived_.clear();
    if (first) QMetaObject::invokeMethod(&owner_, &SessionServer::deliver, Qt::QueuedConnection);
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
    watch(c);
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

void SessionServer::deliver() {
    const QList<Incoming> batch = net_->takeArrived();
    if (!batch.isEmpty()) Q_EMIT arrived(batch);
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
