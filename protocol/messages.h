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

// --- server to client ---
QString connectReply(const QString& connectionString);
QString disconnectMessage();
// "MSG" followed, for each line, by CR LF and the line.
QString serverMessage(const QStringList& lines);
// The answer to an emergency request: "0" when done, otherwise why not.
QString emergencyReply(const QString& result);

// A client message as the server reads it (after trimming).
struct ClientRequest {
    enum Kind { Unknown, Connect, Close, OpenAccount, Message, Emergency };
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
    QString ticket;       // Emergency
};
ClientRequest parseClientMessage(const QString& raw);
// A Connect whose characters 8 to 10 are "Lan" or "Rem": the greeting that is answered.
bool hasLinkKind(const ClientRequest& r);

// A server message as the client reads it (not trimmed as a whole).
struct ServerEvent {
    enum Kind { Unknown, ConnectReply, Disconnect, Message, EmergencyReply };
    Kind kind = Unknown;
    QString connectionString;  // ConnectReply: from character 9, trimmed
    QString text;              // Message: from character 4; EmergencyReply: the result
};
ServerEvent parseServerMessage(const QString& raw);

// The entries a client message adds to the server's received-message list.
QStringList receivedEntries(const QDateTime& now, const QString& message);

// The text of the box a client shows for a server message.
QString serverMessageBoxText(const QDateTime& now, const QString& messageText);

QString formatTime(const QDateTime& t);  // yyyy-mm-dd hh:mm:ss

}  // namespace tessor::protocol
