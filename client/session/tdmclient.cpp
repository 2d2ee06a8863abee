/*
 * Owns the system and account database connections, the cached account-book, user and company
 * tables, and the TCP link to the server. start() connects the socket, and onConnected sends the
 * greeting. onReadyRead splits incoming bytes into messages and handle() acts on each in turn. A
 * ConnectReply makes linkDatabases open the system database and load the book list; the login
 * dialog then calls openAccountBook, checkPassword and loadRights in that order. The session token
 * that checkPassword stores is replayed by the account connection's reopen hook. Socket failures
 * are sorted into SocketErrorKind by onError.
 */
#include "client/session/tdmclient.h"

#include <QApplication>
#include <QDateTime>
#include <QHostAddress>
#include <QHostInfo>
#include <QTimer>

#include "client/session/session.h"
#include "database/upgrade.h"
#include "protocol/messages.h"
#include "widgets/msgbox.h"

namespace tessor::client {

namespace {
// The most recently constructed client. instance() returns it, and the destructor clears it only
// while it still points at that object.
TdmClient* theInstance = nullptr;
// The box is attached to whatever window is active at that moment; this is null when no window is
// active.
QWidget* boxParent() { return QApplication::activeWindow(); }
}  // namespace

TdmClient::TdmClient(const ClientSettings& settings, QObject* parent)
    : QObject(parent), settings_(settings), sys_(QStringLiteral("tessor_system")), acc_(QStringLiteral("tessor_account")) {
    theInstance = this;
    sys_.setCommandTimeout(15);
    acc_.setCommandTimeout(15);
    // a connection opened again is a new database session: it takes up the user's binding
    acc_.setReopenHook([this](Connection& c) {
        // An empty token, before login or after closeAccountBook, means there is no user binding
        // to take up on the new database session.
        if (!sessionToken_.isEmpty())
            c.exec(QStringLiteral("select fn_session_resume(:t)"), {{QStringLiteral("t"), sessionToken_}});
        tellReopened();
    });
    sys_.setReopenHook([this](Connection&) { tellReopened(); });
    connect(&socket_, &QTcpSocket::connected, this, &TdmClient::onConnected);
    connect(&socket_, &QTcpSocket::readyRead, this, &TdmClient::onReadyRead);
    connect(&socket_, &QAbstractSocket::errorOccurred, this, &TdmClient::onError);
}

// Once per outage, after the action that found it: both connections may have reopened.
void TdmClient::tellReopened() {
    // Both reopen hooks may fire during one action, and this flag merges them into a single box.
    // It is reset inside the queued lambda, so a later outage shows the box again.
    if (reopenedNotice_) return;
    reopenedNotice_ = true;
    // A zero-delay single shot runs only after control returns to the event loop, so the box never
    // interrupts the statement that triggered the reopen.
    QTimer::singleShot(0, this, [this] {
        reopenedNotice_ = false;
        msg::information(boxParent(), QStringLiteral("与数据库的连接曾经中断，现已重新连接。"));
    });
}

TdmClient::~TdmClient() {
    // abort drops the link at once, without sending any queued bytes.
    socket_.abort();
    if (theInstance == this) theInstance = nullptr;
}

TdmClient* TdmClient::instance() { return theInstance; }

QString TdmClient::hostName() const { return QHostInfo::localHostName(); }

void TdmClient::start() {
    // While this flag is set, onError reports any failure as ConnectError; it is cleared again on
    // the early return.
    connecting_ = true;
    // an address, never looked up as a host name
    QHostAddress address;
    // Only an IPv4 literal is accepted. A host name or an IPv6 literal fails here and is reported
    // as a lookup failure.
    if (!address.setAddress(settings_.serverAddress.trimmed()) || address.protocol() != QAbstractSocket::IPv4Protocol) {
        connecting_ = false;
        onError(QAbstractSocket::HostNotFoundError);
        return;
    }
    socket_.connectToHost(address, settings_.serverPort);
}

void TdmClient::onConnected() {
    // The greeting carries the link kind and this machine's host name.
    connecting_ = false;
    send(protocol::connectMessage(linkKind(), hostName()));
}

bool TdmClient::send(const QString& message) {
    const QByteArray bytes = protocol::Framer::encode(message);
    // Both an unconnected socket and a short write are failures. UnknownSocketError makes onError
    // choose SendError, unless the client is connecting or ending.
    if (!isLinked() || socket_.write(bytes) != bytes.size()) {
        onError(QAbstractSocket::UnknownSocketError);
        return false;
    }
    // Pushes the bytes out now instead of waiting for the event loop.
    socket_.flush();
    return true;
}

void TdmClient::sendLogout() {
    if (!isLinked()) return;
    // The socket stays connected: only the protocol session is closed, and the greeting is sent
    // again.
    send(protocol::closeMessage());
    send(protocol::reconnectMessage(hostName()));
}

void TdmClient::shutDown() {
    // Set first, so the close the server answers with is silent and any other error counts as
    // DisconnectError.
    ending_ = true;
    if (isLinked()) {
        send(protocol::closeMessage());
        // Waits up to one second for Close to go out before the link is closed.
        socket_.waitForBytesWritten(1000);
        socket_.disconnectFromHost();
    }
    sys_.close();
    acc_.close();
    booksOpen_ = false;
    usersOpen_ = false;
}

QString TdmClient::socketErrorText(SocketErrorKind kind) {
    switch (kind) {
        case SendError: return QStringLiteral("发送消息失败！");
        case ReceiveError: return QStringLiteral("接收消息失败！");
        case ConnectError:
            return QStringLiteral("连接服务端失败！") + QStringLiteral("\r\n") +
                   QStringLiteral("请确定服务器端是否打开或网络是否畅通！");
        case DisconnectError: return QStringLiteral("断开连接失败！");
        case LookupError: return QStringLiteral("查找失败！");
        // An empty text means onError shows no box, but it still emits socketError.
        case GeneralError: return {};
    }
    return {};
}

QString TdmClient::linkLostText() {
    return QStringLiteral("与服务端的连接已断开！") + QStringLiteral("\r\n") +
           QStringLiteral("请确定服务器端是否打开或网络是否畅通！");
}

void TdmClient::onError(QAbstractSocket::SocketError error) {
    SocketErrorKind kind = GeneralError;
    // A remote close emits linkLost rather than socketError; during shutdown it is ignored
    // entirely.
    if (error == QAbstractSocket::RemoteHostClosedError) {
        connecting_ = false;
        // after "Disconnect" the server closes on purpose, and so do we at the end
        if (ending_) return;
        msg::error(boxParent(), linkLostText());
        Q_EMIT linkLost();
        return;
    }
    // The order of the tests decides the kind. For example, a refused connection while connecting_
    // is set becomes ConnectError even though its error code is neither of the two tested here.
    if (error == QAbstractSocket::HostNotFoundError) {
        kind = LookupError;
    } else if (ending_ || socket_.state() == QAbstractSocket::ClosingState) {
        kind = DisconnectError;
    } else if (connecting_) {
        kind = ConnectError;
    } else if (error == QAbstractSocket::UnknownSocketError) {
        kind = SendError;  // a write that did not go out
    } else {
        kind = ReceiveError;
    }
    // Cleared so that later failures on this link are not reported as connection failures.
    connecting_ = false;
    Q_EMIT socketError(kind);
    const QString text = socketErrorText(kind);
    if (!text.isEmpty()) msg::error(boxParent(), text);
}

void TdmClient::onReadyRead() {
    // One read may finish zero, one or several messages; an incomplete frame stays inside framer_
    // until more bytes arrive.
    pending_ += framer_.feed(socket_.readAll());
    // A box shown from handle runs a nested event loop that can call this slot again. The inner
    // call only queues, so messages are still handled in arrival order.
    if (processing_) return;
    processing_ = true;
    // A box shown for one message runs its own loop; what arrives meanwhile is read
    // here, in order, because the socket does not signal again inside this slot.
    while (!pending_.isEmpty()) {
        handle(pending_.takeFirst());
        if (socket_.bytesAvailable() > 0) pending_ += framer_.feed(socket_.readAll());
    }
    processing_ = false;
}

void TdmClient::handle(const QString& message) {
    const protocol::ServerEvent e = protocol::parseServerMessage(message);
    switch (e.kind) {
        case protocol::ServerEvent::ConnectReply:
            linkDatabases(e.connectionString);
            break;
        case protocol::ServerEvent::Disconnect:
            // Set before the box, so the close the server makes next produces no lost-link error.
            ending_ = true;
            msg::information(boxParent(), QStringLiteral("服务器端已经中止您的使用！程序将退出！"));
            Q_EMIT disconnectRequested();
            break;
        case protocol::ServerEvent::Message:
            msg::information(boxParent(), protocol::serverMessageBoxText(QDateTime::currentDateTime(), e.text));
            break;
        case protocol::ServerEvent::EmergencyReply:
            Q_EMIT emergencyReplied(e.text);
            break;
        case protocol::ServerEvent::ImportReply:
            Q_EMIT importReplied(e.text);
            break;
        case protocol::ServerEvent::Unknown:
            break;
    }
}

void TdmClient::linkDatabases(const QString& connectionString) {
    // Everything is dropped before the new string is parsed, so a bad string leaves no connection
    // or list from the previous link behind.
    sys_.close();
    acc_.close();
    booksOpen_ = false;
    usersOpen_ = false;
    books_ = {};
    users_ = {};
    try {
        const auto params = ConnectionParams::parse(connectionString);
        if (!params) throw DbError(QStringLiteral("服务器送来的连接字符串无效"));
        sys_.setParams(*params);
        sys_.setDatabase(settings_.systemDatabase);
        acc_.setParams(*params);
        // The account connection gets no database until a book is picked in openAccountBook.
        acc_.setDatabase(QString());
        sys_.open();
        // A failure in loading the book list also lands in the catch and emits
        // systemLinkChanged(false).
        reloadAccountBooks();
    } catch (const DbError& e) {
        msg::error(boxParent(), QStringLiteral("程序中止：连接系统管理数据库失败！") + QStringLiteral("\n\r") + e.message());
        Q_EMIT systemLinkChanged(false);
        return;
    }
    Q_EMIT systemLinkChanged(true);
}

void TdmClient::reloadAccountBooks() {
    // If the query throws, booksOpen_ stays false while books_ keeps its old rows.
    booksOpen_ = false;
    QSqlQuery q = sys_.exec(QStringLiteral("select aId,aName,aDataBaseName,aTakeEffect from tAccount order by aId"));
    books_ = ResultTable::read(q);
    booksOpen_ = true;
}

int TdmClient::accountBookRow(int accountId) const {
    for (int i = 0; i < books_.rowCount(); ++i)
        if (books_.value(i, QStringLiteral("aId")).toInt() == accountId) return i;
    return -1;
}

void TdmClient::closeAccountBook() {
    acc_.close();
    // Dropping the token means a later reopen of the account connection does not bind the previous
    // user again.
    sessionToken_.clear();
    usersOpen_ = false;
    users_ = {};
    company_ = {};
}

void TdmClient::openAccountBook(const QString& databaseName) {
    // Closing first means any failure below leaves the account connection closed and the user list
    // empty.
    closeAccountBook();
    acc_.setDatabase(databaseName.trimmed());
    acc_.open();
    // the windows' SQL fits one schema version only: the server upgrades the books
    const int version = upgrade::schemaVersion(acc_);
    const int known = upgrade::programVersion(upgrade::Kind::Account);
    // Any difference, older or newer, closes the book before throwing, so no window runs SQL
    // against a schema it does not fit.
    if (version != known) {
        closeAccountBook();
        throw upgrade::VersionError(upgrade::mismatchText(version, known));
    }
    reloadUsers();
    reloadCompanyInfo();
}

void TdmClient::reloadUsers() {
    usersOpen_ = false;
    // If this throws, usersOpen_ stays false.
    QSqlQuery q = acc_.exec(QStringLiteral("select fID, fCode, fName, fFlag from tUser Order by fCode"));
    users_ = ResultTable::read(q);
    usersOpen_ = true;
}

void TdmClient::reloadCompanyInfo() {
    QSqlQuery q = acc_.exec(QStringLiteral("Select * from tCompanyInfo"));
    company_ = ResultTable::read(q);
}

bool TdmClient::checkPassword(int userId, const QString& typed) {
    // the database checks the password and, when right, binds this session to the user:
    // what the user may do is then enforced there too
    sessionToken_.clear();
    // the token the check set, in the same round trip: the inner select runs first
    QSqlQuery q = acc_.exec(QStringLiteral("select ok, current_setting('tessor.session_token', true) "
                                           "from (select fn_login(:id, :typed) as ok offset 0) login"),
                            {{QStringLiteral("typed"), typed}, {QStringLiteral("id"), userId}});
    // A result with no row counts as a wrong password.
    const bool ok = q.next() && q.value(0).toBool();
    if (ok) sessionToken_ = q.value(1).toString();
    return ok;
}

void TdmClient::loadRights(int userId) {
    ProcCall sp(acc_, QStringLiteral("pGetRight"));
    sp.param(QStringLiteral("@RETURN_VALUE"), QMetaType::Int, ProcCall::ReturnValue);
    sp.param(QStringLiteral("@UserID"), QMetaType::Int, ProcCall::In, userId);
    sp.exec();
    // Replaces the whole table. The login dialog calls this only for users who are not
    // administrators.
    session().rights = sp.result();
}

void TdmClient::putIntoEffect(int accountId) {
    // The account database first, inside a transaction that commits only after the
    // system database has taken the flag too.
    Transaction book(acc_);
    acc_.exec(QStringLiteral("update tBookSetting set fTakeEffect = 1 where fID = 1"));
    // the client login may only put a book into effect, never take it out again
    sys_.exec(QStringLiteral("select fn_account_take_effect(:id)"), {{QStringLiteral("id"), accountId}});
    book.commit();
    // The cached list is patched in place rather than reloaded. A book that is missing from the
    // list, or a missing column, is simply skipped.
    if (booksOpen_) {
        const int row = accountBookRow(accountId);
        const int col = books_.column(QStringLiteral("aTakeEffect"));
        if (row >= 0 && col >= 0) books_.rows[row][col] = 1;
    }
}

}  // namespace tessor::client
