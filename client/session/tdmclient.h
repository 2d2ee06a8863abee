#pragma once

#include <QObject>
#include <QPointer>
#include <QTcpSocket>

#include "client/session/clientsettings.h"
#include "database/connection.h"
#include "database/proccall.h"
#include "protocol/framer.h"

class QWidget;

namespace tessor::client {

// The client's data module: the system and account connections, the account-book and
// user lists, the company record, and the link to Tessorsrv. One per process; every
// window reaches the databases through TdmClient::instance().
class TdmClient : public QObject {
    Q_OBJECT
public:
    enum SocketErrorKind { SendError, ReceiveError, ConnectError, DisconnectError, LookupError, GeneralError };
    Q_ENUM(SocketErrorKind)

    explicit TdmClient(const ClientSettings& settings, QObject* parent = nullptr);
    ~TdmClient() override;
    static TdmClient* instance();

    const ClientSettings& settings() const { return settings_; }
    Connection& system() { return sys_; }
    Connection& account() { return acc_; }
    QString hostName() const;
    QString linkKind() const { return settings_.linkKind(); }

    // --- the server link ---
    void start();  // connects to the server; nothing waits for it
    bool isLinked() const { return socket_.state() == QAbstractSocket::ConnectedState; }
    // Sends one message. A failed write shows "发送消息失败！" and returns false.
    bool send(const QString& message);
    // Logout: "Close", then the greeting without a link kind.
    void sendLogout();
    // End of the run: "Close" when linked, then both connections are closed.
    void shutDown();
    QTcpSocket& socket() { return socket_; }
    static QString socketErrorText(SocketErrorKind kind);  // empty: nothing shown
    static QString linkLostText();

    // --- lists ---
    bool accountBooksOpen() const { return booksOpen_; }
    // "select aId,aName,aDataBaseName,aTakeEffect from tAccount"
    const ResultTable& accountBooks() const { return books_; }
    void reloadAccountBooks();  // throws DbError
    int accountBookRow(int accountId) const;  // -1 when absent

    // Closes the account connection, then opens the database of an account book with
    // its user list and company record. Throws DbError (the user list is then closed);
    // upgrade::VersionError for a book of another schema version than the program's.
    void openAccountBook(const QString& databaseName);
    void closeAccountBook();
    bool usersOpen() const { return usersOpen_; }
    // "select fID, fCode, fName, fFlag from tUser Order by fCode": no password column
    const ResultTable& users() const { return users_; }
    void reloadUsers();  // throws DbError
    const ResultTable& companyInfo() const { return company_; }
    void reloadCompanyInfo();  // throws DbError

    // True when `typed` is the password of user `userId` (ASCII letters in any case).
    // The database checks it and binds the account connection's session to the user, so
    // that it refuses what the user has no right to (a wrong password unbinds it).
    bool checkPassword(int userId, const QString& typed);  // throws DbError
    // pGetRight for the user, into the session's rights.
    void loadRights(int userId);  // throws DbError
    // Puts the open account book into effect, in tAccount and inside the account
    // database. Throws DbError; nothing is changed then.
    void putIntoEffect(int accountId);

Q_SIGNALS:
    // A Connect reply was handled: the account-book list is open (ok) or not.
    void systemLinkChanged(bool ok);
    // The server ended this client's session ("Disconnect"), after the box.
    void disconnectRequested();
    // The link to the server is gone (the server stopped or the network failed), after
    // the box that says so. Nothing reconnects it: the run goes on without a server.
    void linkLost();
    void socketError(tessor::client::TdmClient::SocketErrorKind kind);
    // The server's answer to an emergency request: "0" when done, otherwise why not.
    void emergencyReplied(const QString& result);
    // The server's answer to an import request: "0" when done, otherwise why not.
    void importReplied(const QString& result);

private:
    void tellReopened();
    void onConnected();
    void onReadyRead();
    void onError(QAbstractSocket::SocketError error);
    void handle(const QString& message);
    void linkDatabases(const QString& connectionString);

    ClientSettings settings_;
    Connection sys_;
    Connection acc_;
    QTcpSocket socket_;
    protocol::Framer framer_;
    QStringList pending_;
    bool processing_ = false;
    bool connecting_ = false;
    bool ending_ = false;  // "Disconnect" received or our own close under way

    ResultTable books_;
    bool booksOpen_ = false;
    ResultTable users_;
    bool usersOpen_ = false;
    ResultTable company_;
    QString sessionToken_;  // the binding of the logged-in user, taken up after a reopen
    bool reopenedNotice_ = false;
};

}  // namespace tessor::client
