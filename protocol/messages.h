#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// The texts of the session protocol between Tessor and Tessorsrv. Positions in the
// message layouts count characters from 1; QString::mid counts from 0.
namespace tessor::protocol {

inline constexpr quint16 kDefaultPort = 1981;

// Removes leading and trailing characters up to and including the space.
QString trimmed(const QString& text);

// Link kind from Client.ini's "IsRemote": the trimmed value "False" gives "Lan",
// anything else (empty included) gives "Rem".
QString linkKindFor(const QString& isRemote);

// --- client to server ---
QString connectMessage(const QString& linkKind, const QString& hostName);
// Sent after a logout: no link kind, so the server normally sends no reply.
QString reconnectMessage(const QString& hostName);
QString openAccountMessage(const QString& accountBook, const QString& userName);
QString closeMessage();
QString clientMessage(const QString& hostName, const QString& text);
// The emergency window's request: a ticket the system database issued for it.
QString emergencyMessage(const QString& ticket);
// The kinds of data an import copies, in the order of the kinds text of importMessage().
enum ImportKind {
    ImportProduct, ImportStorage, ImportStorageTotal, ImportArea, ImportProvider, ImportAccountP,
    ImportCustomer, ImportAccountC, ImportDep, ImportEmployee, ImportTool, ImportGroup, ImportUser,
    ImportMPS, ImportKindCount
};
// What a kind cannot be copied without (directly): stock totals need the products and
// storages, partners their areas, balances their partners, employees their departments
// and users their groups.
QList<ImportKind> importNeeds(ImportKind kind);
// Copying master data from another account book into the one the client has open. The
// kinds are one "0"/"1" per kind in the order of ImportKind; the token is the account
// session's binding, which the server checks against the destination book.
QString importMessage(int sourceAccountId, const QString& kinds, const QString& token);

// --- server to client ---
QString connectReply(const QString& connectionString);
QString disconnectMessage();
// "MSG" followed, for each line, by CR LF and the line.
QString serverMessage(const QStringList& lines);
// The answer to an emergency request: "0" when done, otherwise why not.
QString emergencyReply(const QString& result);
// The answer to an import request: "0" when done, otherwise why not.
QString importReply(const QString& result);

// A client message as the server reads it (after trimming).
struct ClientRequest {
    enum Kind { Unknown, Connect, Close, OpenAccount, Message, Emergency, Import };
    Kind kind = Unknown;
    QString linkKind;     // Connect: characters 8 to 10
    // Connect: character 11 to the end after a link kind "Lan" or "Rem"; otherwise
    // (the greeting after a logout) everything after "Connect"
    QString hostName;
    QString greeting;     // Connect: everything after "Connect"
    QString accountBook;  // OpenAccount
    QString userName;     // OpenAccount
    QString text;         // Message: the whole trimmed message
    bool openAccountValid = false;  // OpenAccount: both markers, in order
    QString ticket;       // Emergency; Import: the account session's token
    int sourceAccountId = 0;  // Import
    QString kinds;            // Import
};
ClientRequest parseClientMessage(const QString& raw);
// A Connect whose characters 8 to 10 are "Lan" or "Rem": the greeting that is answered.
bool hasLinkKind(const ClientRequest& r);

// A server message as the client reads it (not trimmed as a whole).
struct ServerEvent {
    enum Kind { Unknown, ConnectReply, Disconnect, Message, EmergencyReply, ImportReply };
    Kind kind = Unknown;
    QString connectionString;  // ConnectReply: from character 9, trimmed
    QString text;              // Message: from character 4; EmergencyReply, ImportReply: the result
};
ServerEvent parseServerMessage(const QString& raw);

// The entries a client message adds to the server's received-message list.
QStringList receivedEntries(const QDateTime& now, const QString& message);

// The text of the box a client shows for a server message.
QString serverMessageBoxText(const QDateTime& now, const QString& messageText);

QString formatTime(const QDateTime& t);  // yyyy-mm-dd hh:mm:ss

}  // namespace tessor::protocol
