/*
 * Builds and parses the text messages of the session protocol. Builders join fixed prefixes with
 * fields. parseClientMessage and parseServerMessage recognise a message by its leading prefix and
 * cut fields out at fixed character offsets. Client messages are trimmed before matching, while
 * server messages are matched raw, so "Disconnect" must match exactly. receivedEntries and
 * serverMessageBoxText format messages for display with formatTime.
 */
#include "protocol/messages.h"

#include <QRegularExpression>

namespace tessor::protocol {

namespace {
const QString kCrLf = QStringLiteral("\r\n");
}

QString trimmed(const QString& text) {
    // Every code unit at or below U+0020 counts as blank, so NUL, CR, LF and tab go with spaces;
    // an all-blank string gives an empty result.
    qsizetype b = 0, e = text.size();
    while (b < e && text.at(b).unicode() <= u' ') ++b;
    while (e > b && text.at(e - 1).unicode() <= u' ') --e;
    return text.mid(b, e - b);
}

QString linkKindFor(const QString& isRemote) {
    return trimmed(isRemote) == QLatin1String("False") ? QStringLiteral("Lan") : QStringLiteral("Rem");
}

QString connectMessage(const QString& linkKind, const QString& hostName) {
    return QStringLiteral("Connect") + linkKind + hostName;
}

QString reconnectMessage(const QString& hostName) { return QStringLiteral("Connect") + hostName; }

QString openAccountMessage(const QString& accountBook, const QString& userName) {
    return QStringLiteral("OpenAccount~Acco") + accountBook + QStringLiteral("~User") + userName;
}

QString closeMessage() { return QStringLiteral("Close"); }

QString clientMessage(const QString& hostName, const QString& text) {
    return QStringLiteral("MSG来自：") + hostName + kCrLf + QStringLiteral("内容：") + kCrLf + text;
}

QString emergencyMessage(const QString& ticket) { return QStringLiteral("Emergency~") + ticket; }

QString emergencyReply(const QString& result) { return QStringLiteral("Emergency_") + result; }

QString importMessage(int sourceAccountId, const QString& kinds, const QString& token) {
    // The id fills %1 by its own arg(). The two strings fill %2 and %3 in one call, so a "%3"
    // inside kinds is not replaced by token.
    return QStringLiteral("Import~%1~%2~%3").arg(sourceAccountId).arg(kinds, token);
}

// Lists direct needs only: ImportStorageTotal yields ImportProduct and ImportStorage, and kinds
// without a case, such as ImportProduct, need nothing.
QList<ImportKind> importNeeds(ImportKind kind) {
    switch (kind) {
        case ImportStorageTotal: return {ImportProduct, ImportStorage};
        case ImportProvider:
        case ImportCustomer: return {ImportArea};
        case ImportAccountP: return {ImportArea, ImportProvider};
        case ImportAccountC: return {ImportArea, ImportCustomer};
        case ImportEmployee: return {ImportDep};
        case ImportUser: return {ImportGroup};
        default: return {};
    }
}

QString importReply(const QString& result) { return QStringLiteral("Import_") + result; }

QString connectReply(const QString& connectionString) {
    return QStringLiteral("Connect_") + connectionString;
}

QString disconnectMessage() { return QStringLiteral("Disconnect"); }

QString serverMessage(const QStringList& lines) {
    QString s = QStringLiteral("MSG");
    for (const QString& line : lines) s += kCrLf + line;
    return s;
}

bool hasLinkKind(const ClientRequest& r) {
    return r.linkKind == QLatin1String("Lan") || r.linkKind == QLatin1String("Rem");
}

ClientRequest parseClientMessage(const QString& raw) {
    const QString m = trimmed(raw);
    ClientRequest r;
    if (m.left(7) == QLatin1String("Connect")) {
        r.kind = ClientRequest::Connect;
        // For "ConnectLanPC1", linkKind is "Lan", greeting "LanPC1" and hostName "PC1". For
        // "ConnectPC1", linkKind "PC1" fails hasLinkKind, so hostName is the whole greeting "PC1".
        r.linkKind = m.mid(7, 3);
        r.greeting = m.mid(7);
        r.hostName = hasLinkKind(r) ? m.mid(10) : r.greeting;
    } else if (m.left(5) == QLatin1String("Close")) {
        r.kind = ClientRequest::Close;
    } else if (m.left(11) == QLatin1String("OpenAccount")) {
        r.kind = ClientRequest::OpenAccount;
        const qsizetype p1 = m.indexOf(QLatin1String("~Acco"));
        const qsizetype p2 = m.indexOf(QLatin1String("~User"));
        // Needs "~Acco" before "~User". Without "~Acco", p1 is -1, and openAccountValid stays
        // false while kind is still OpenAccount.
        if (p1 >= 0 && p1 < p2) {
            r.openAccountValid = true;
            r.accountBook = m.mid(p1 + 5, p2 - p1 - 5);
            r.userName = m.mid(p2 + 5);
        }
    } else if (m.left(3) == QLatin1String("MSG")) {
        r.kind = ClientRequest::Message;
        r.text = m;
    } else if (m.left(10) == QLatin1String("Emergency~")) {
        r.kind = ClientRequest::Emergency;
        r.ticket = m.mid(10);
    } else if (m.left(7) == QLatin1String("Import~")) {
        // Exactly three tilde-separated fields are needed, otherwise kind stays Unknown; a
        // non-numeric id becomes 0 through toInt.
        const QStringList parts = m.mid(7).split(u'~');
        if (parts.size() == 3) {
            r.kind = ClientRequest::Import;
            r.sourceAccountId = parts[0].toInt();
            r.kinds = parts[1];
            r.ticket = parts[2];
        }
    }
    return r;
}

ServerEvent parseServerMessage(const QString& raw) {
    ServerEvent e;
    if (raw.left(8) == QLatin1String("Connect_")) {
        e.kind = ServerEvent::ConnectReply;
        e.connectionString = trimmed(raw.mid(8));
    } else if (raw == QLatin1String("Disconnect")) {
        e.kind = ServerEvent::Disconnect;
    } else if (raw.left(3) == QLatin1String("MSG")) {
        e.kind = ServerEvent::Message;
        // The text keeps the CR LF that serverMessage puts before each line: "MSG\r\nhi" gives
        // "\r\nhi".
        e.text = raw.mid(3);
    } else if (raw.left(10) == QLatin1String("Emergency_")) {
        e.kind = ServerEvent::EmergencyReply;
        e.text = raw.mid(10);
    } else if (raw.left(7) == QLatin1String("Import_")) {
        e.kind = ServerEvent::ImportReply;
        e.text = raw.mid(7);
    }
    return e;
}

QString formatTime(const QDateTime& t) { return t.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")); }

QStringList receivedEntries(const QDateTime& now, const QString& message) {
    QStringList entries{QStringLiteral("时间：") + formatTime(now)};
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    // mid(3) drops "MSG", so a clientMessage splits into the sender line, the content label and
    // each message line; CR LF, CR and LF all break lines.
    entries += message.mid(3).split(lineBreak);
    // A 25-dash separator and a single-space entry close each message's block.
    entries << QString(25, u'-') << QStringLiteral(" ");
    return entries;
}

QString serverMessageBoxText(const QDateTime& now, const QString& messageText) {
    return QStringLiteral("服务器消息 [") + formatTime(now) + QStringLiteral("]:") + kCrLf + messageText;
}

}  // namespace tessor::protocol
