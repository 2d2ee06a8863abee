/*
 * Checks the protocol layer: trimming, parsing client and server texts into request and event
 * structs, building message texts, GBK conversion, and the Framer that cuts byte reads into whole
 * messages. The parser tests are data-driven: each _data slot fills rows, and the matching slot
 * fetches the columns and compares the parsed fields. The Framer tests feed several chunks to one
 * Framer in order. Its buffered bytes, its learned terminator use and its overflow flag carry from
 * one feed call to the next, so the order of the calls is part of each case.
 */
#include <QTest>

#include "protocol/framer.h"
#include "protocol/gbk.h"
#include "protocol/messages.h"

using namespace tessor::protocol;

// QTest runs the private slots in the order they are declared, and each _data slot supplies the
// rows for the slot of the same name without the suffix.
class TestProtocol : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void trimRemovesControlAndBlank();
    void linkKind_data();
    void linkKind();
    void clientMessages_data();
    void clientMessages();
    void openAccount_data();
    void openAccount();
    void serverMessages_data();
    void serverMessages();
    void messageTexts();
    void receivedEntriesSplitLines();
    void gbkRoundTripAndBadBytes();
    void framerWholeMessagesOnly();
    void framerPlainPeer_data();
    void framerPlainPeer();
    void framerOverflow();
};

void TestProtocol::trimRemovesControlAndBlank() {
    // Leading blanks, CR/LF and control characters such as \x01 are stripped along with trailing
    // blanks, so only the word is left.
    QCOMPARE(trimmed(QStringLiteral(" \t\r\n\x01" "Close \r\n")), QStringLiteral("Close"));
    QCOMPARE(trimmed(QStringLiteral("  ")), QString());
    // Only the ends are stripped; the blank between words stays.
    QCOMPARE(trimmed(QStringLiteral("a b")), QStringLiteral("a b"));
}

void TestProtocol::linkKind_data() {
    QTest::addColumn<QString>("isRemote");
    QTest::addColumn<QString>("kind");
    // Only the exact word False, after blanks are trimmed, gives Lan; the match is case-sensitive,
    // so "false", "True" and an empty value all fall to Rem.
    QTest::newRow("False") << "False" << "Lan";
    QTest::newRow("blanks around False") << "  False " << "Lan";
    QTest::newRow("lower case false") << "false" << "Rem";
    QTest::newRow("True") << "True" << "Rem";
    QTest::newRow("empty") << "" << "Rem";
}

void TestProtocol::linkKind() {
    QFETCH(QString, isRemote);
    QFETCH(QString, kind);
    QCOMPARE(linkKindFor(isRemote), kind);
}

void TestProtocol::clientMessages_data() {
    QTest::addColumn<QString>("raw");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("linkKind");
    QTest::addColumn<QString>("host");
    // After the Connect prefix, the next three characters are the link kind and the rest is the
    // host, here Lan and PC-01.
    QTest::newRow("lan") << "ConnectLanPC-01" << int(ClientRequest::Connect) << "Lan" << "PC-01";
    QTest::newRow("remote") << "ConnectRem车间电脑" << int(ClientRequest::Connect) << "Rem" << "车间电脑";
    // without a link kind (the greeting after a logout) the whole rest is the host name
    QTest::newRow("other kind") << "ConnectXyzHOST" << int(ClientRequest::Connect) << "Xyz" << "XyzHOST";
    // reconnectMessage sends no link kind, so linkKind is the first three characters of the host
    // (OFF), while hostName keeps all of OFFICE7.
    QTest::newRow("re-greeting") << reconnectMessage(QStringLiteral("OFFICE7")) << int(ClientRequest::Connect)
                                 << "OFF" << "OFFICE7";
    // With a host shorter than three characters, linkKind takes the whole remainder, so both
    // fields are PC.
    QTest::newRow("short host") << reconnectMessage(QStringLiteral("PC")) << int(ClientRequest::Connect) << "PC"
                                << "PC";
    QTest::newRow("short") << "ConnectLa" << int(ClientRequest::Connect) << "La" << "La";
    // Surrounding blanks and CR/LF are trimmed before the prefix is matched and before the host is
    // cut, so the host is PC with no trailing blank.
    QTest::newRow("blanks around") << "  \r\nConnectLanPC \r\n" << int(ClientRequest::Connect) << "Lan" << "PC";
    QTest::newRow("close") << " Close " << int(ClientRequest::Close) << "" << "";
    // Close is matched as a prefix, so any tail after it still gives Close.
    QTest::newRow("close with tail") << "Closed" << int(ClientRequest::Close) << "" << "";
    // Prefix matching is case-sensitive, so a lower-case connect gives Unknown.
    QTest::newRow("case matters") << "connectLanPC" << int(ClientRequest::Unknown) << "" << "";
    QTest::newRow("msg") << clientMessage(QStringLiteral("PC"), QStringLiteral("你好")) << int(ClientRequest::Message)
                         << "" << "";
    QTest::newRow("garbage") << "\xff\xfe" << int(ClientRequest::Unknown) << "" << "";
    QTest::newRow("empty") << "" << int(ClientRequest::Unknown) << "" << "";
}

void TestProtocol::clientMessages() {
    QFETCH(QString, raw);
    QFETCH(int, kind);
    QFETCH(QString, linkKind);
    QFETCH(QString, host);
    const ClientRequest r = parseClientMessage(raw);
    QCOMPARE(int(r.kind), kind);
    // linkKind and hostName are compared only for Connect rows, so the empty columns of the other
    // rows are never checked.
    if (r.kind == ClientRequest::Connect) {
        QCOMPARE(r.linkKind, linkKind);
        QCOMPARE(r.hostName, host);
    }
}

void TestProtocol::openAccount_data() {
    QTest::addColumn<QString>("raw");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("book");
    QTest::addColumn<QString>("user");
    QTest::newRow("plain") << openAccountMessage(QStringLiteral("演示帐套"), QStringLiteral("张三")) << true << "演示帐套"
                           << "张三";
    // The names are not trimmed: everything between ~Acco and ~User, and everything after ~User,
    // is kept with its blanks.
    QTest::newRow("blanks inside kept") << "OpenAccount~Acco A  B ~User U V" << true << " A  B " << " U V";
    QTest::newRow("empty names") << "OpenAccount~Acco~User" << true << "" << "";
    // ~Acco must come before ~User; otherwise openAccountValid is false and both names stay empty.
    QTest::newRow("markers swapped") << "OpenAccount~UserU~AccoA" << false << "" << "";
    QTest::newRow("no user marker") << "OpenAccount~AccoA" << false << "" << "";
    QTest::newRow("no book marker") << "OpenAccount~UserU" << false << "" << "";
    // The book ends at the first ~User, and the user name takes the whole rest, later markers
    // included.
    QTest::newRow("first markers decide") << "OpenAccount~AccoA~UserU~UserV" << true << "A" << "U~UserV";
}

void TestProtocol::openAccount() {
    QFETCH(QString, raw);
    QFETCH(bool, valid);
    QFETCH(QString, book);
    QFETCH(QString, user);
    const ClientRequest r = parseClientMessage(raw);
    // Every row still parses as OpenAccount; an invalid layout shows only through openAccountValid
    // and the empty names.
    QCOMPARE(r.kind, ClientRequest::OpenAccount);
    QCOMPARE(r.openAccountValid, valid);
    QCOMPARE(r.accountBook, book);
    QCOMPARE(r.userName, user);
}

void TestProtocol::serverMessages_data() {
    QTest::addColumn<QString>("raw");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("value");
    // For a reply, the text after Connect_ is the connection string, with the trailing blanks and
    // CR/LF removed.
    QTest::newRow("reply trimmed") << "Connect_Provider=x;Data Source=h;  \r\n" << int(ServerEvent::ConnectReply)
                                   << "Provider=x;Data Source=h;";
    QTest::newRow("disconnect") << "Disconnect" << int(ServerEvent::Disconnect) << "";
    // Disconnect must be the whole text: a trailing blank makes it Unknown, unlike the client
    // parser, which trims first.
    QTest::newRow("disconnect is whole") << "Disconnect " << int(ServerEvent::Unknown) << "";
    // serverMessage puts CR LF before each line, so the text after the MSG prefix is "\r\na\r\nb".
    QTest::newRow("message") << serverMessage({QStringLiteral("a"), QStringLiteral("b")}) << int(ServerEvent::Message)
                             << "\r\na\r\nb";
    // A bare MSG is still a Message, with an empty text.
    QTest::newRow("empty message") << "MSG" << int(ServerEvent::Message) << "";
    QTest::newRow("unknown") << "Hello" << int(ServerEvent::Unknown) << "";
}

void TestProtocol::serverMessages() {
    QFETCH(QString, raw);
    QFETCH(int, kind);
    QFETCH(QString, value);
    const ServerEvent e = parseServerMessage(raw);
    QCOMPARE(int(e.kind), kind);
    if (e.kind == ServerEvent::ConnectReply) QCOMPARE(e.connectionString, value);
    if (e.kind == ServerEvent::Message) QCOMPARE(e.text, value);
}

void TestProtocol::messageTexts() {
    QCOMPARE(connectMessage(QStringLiteral("Lan"), QStringLiteral("PC")), QStringLiteral("ConnectLanPC"));
    // The client message is MSG, the sender label with the host, CR LF, the content label, CR LF,
    // then the text.
    QCOMPARE(clientMessage(QStringLiteral("PC"), QStringLiteral("t")), QStringLiteral("MSG来自：PC\r\n内容：\r\nt"));
    QCOMPARE(closeMessage(), QStringLiteral("Close"));
    QCOMPARE(disconnectMessage(), QStringLiteral("Disconnect"));
    const QDateTime t(QDate(2026, 1, 2), QTime(3, 4, 5));
    // With an empty text, only the header is left: the timestamp as yyyy-MM-dd hh:mm:ss in
    // brackets, then CR LF.
    QCOMPARE(serverMessageBoxText(t, QString()), QStringLiteral("服务器消息 [2026-01-02 03:04:05]:\r\n"));
}

void TestProtocol::receivedEntriesSplitLines() {
    const QDateTime t(QDate(2026, 12, 1), QTime(8, 0, 0));
    const QStringList e = receivedEntries(t, clientMessage(QStringLiteral("PC"), QStringLiteral("一\r\n二")));
    // One entry for the time, one for the sender and one for the content label, then each CR LF
    // separated body line on its own, and last a 25-dash rule and an entry of a single blank.
    QCOMPARE(e, (QStringList{"时间：2026-12-01 08:00:00", "来自：PC", "内容：", "一", "二", QString(25, u'-'), " "}));
}

void TestProtocol::gbkRoundTripAndBadBytes() {
    const QString text = QStringLiteral("OpenAccount~Acco演示帐套~User张三 abc");
    const QByteArray bytes = toGbk(text);
    // ASCII stays one byte per character, so the first 16 bytes are the ASCII prefix and the first
    // two-byte character starts at offset 16.
    QCOMPARE(bytes.mid(0, 16), QByteArray("OpenAccount~Acco"));
    QCOMPARE(bytes.mid(16, 2), QByteArray("\xd1\xdd"));  // 演
    QCOMPARE(fromGbk(bytes), text);
    // a lone lead byte and an invalid pair never crash and never swallow the ASCII after them
    QCOMPARE(fromGbk(QByteArray("A\x81")), QStringLiteral("A\uFFFD"));
    QVERIFY(fromGbk(QByteArray("\xff\xff" "Close")).endsWith(QStringLiteral("Close")));
    // A character outside GBK, here one made of two UTF-16 units, becomes a single '?'.
    QCOMPARE(toGbk(QStringLiteral("a😀b")), QByteArray("a?b"));
}

void TestProtocol::framerWholeMessagesOnly() {
    // encode appends the terminator; the plain-peer test shows that encode(..., false) leaves it
    // off.
    const QByteArray close = Framer::encode(QStringLiteral("Close"));
    const QByteArray connect = Framer::encode(QStringLiteral("ConnectPC名字"));
    Framer f;
    // two messages in one read
    QCOMPARE(f.feed(close + connect), (QList<QString>{"Close", "ConnectPC名字"}));
    // Once a terminator has been seen, the framer records that the peer terminates, and later
    // unterminated bytes wait instead of being returned.
    QVERIFY(f.peerTerminates());
    // one message over three reads, split inside a two-byte character
    const QByteArray whole = Framer::encode(QStringLiteral("OpenAccount~Acco帐套~User用户"));
    QVERIFY(f.feed(whole.left(17)).isEmpty());
    QVERIFY(f.feed(whole.mid(17, 5)).isEmpty());
    // 17 + 5 bytes are held, because no terminator has arrived yet.
    QCOMPARE(f.pendingBytes(), 22);
    QCOMPARE(f.feed(whole.mid(22)), QList<QString>{"OpenAccount~Acco帐套~User用户"});
    QCOMPARE(f.pendingBytes(), 0);
    // a message ending a read and another starting it
    QCOMPARE(f.feed(close + connect.left(3)), QList<QString>{"Close"});
    QCOMPARE(f.feed(connect.mid(3)), QList<QString>{"ConnectPC名字"});
}

// A peer of the plain protocol: one read is one message, no terminator.
void TestProtocol::framerPlainPeer_data() {
    QTest::addColumn<QList<QByteArray>>("reads");
    QTest::addColumn<QList<QString>>("messages");
    const QByteArray host = toGbk(QStringLiteral("车间PC"));
    // This peer has never sent a terminator, so the whole read comes back as one message, decoded
    // from GBK.
    QTest::newRow("connect") << QList<QByteArray>{"ConnectLan" + host}
                             << QList<QString>{QStringLiteral("ConnectLan车间PC")};
    QTest::newRow("two reads, two messages")
        << QList<QByteArray>{"ConnectRem" + host, "OpenAccount~AccoA~UserU"}
        << QList<QString>{QStringLiteral("ConnectRem车间PC"), "OpenAccount~AccoA~UserU"};
    // A read that begins with Close and runs straight on into Connect is split into two messages.
    QTest::newRow("logout coalesced") << QList<QByteArray>{"CloseConnect" + host}
                                      << QList<QString>{"Close", QStringLiteral("Connect车间PC")};
    // The leading blank before Close is dropped; the second message keeps the blanks and CR LF
    // that followed Close but loses its trailing blank.
    QTest::newRow("logout coalesced with blanks") << QList<QByteArray>{" Close \r\nConnectOFFICE7 "}
                                                  << QList<QString>{"Close", " \r\nConnectOFFICE7"};
    // A lone Close is passed on as read, trailing blank included; it is split off only when a
    // Connect follows.
    QTest::newRow("close alone") << QList<QByteArray>{"Close "} << QList<QString>{"Close "};
    QTest::newRow("msg keeps its lines") << QList<QByteArray>{"MSG\r\nline 1\r\nline 2"}
                                         << QList<QString>{"MSG\r\nline 1\r\nline 2"};
    QTest::newRow("disconnect") << QList<QByteArray>{"Disconnect"} << QList<QString>{"Disconnect"};
    // once a peer has used the terminator, bytes without one wait for it
    QTest::newRow("terminator learned") << QList<QByteArray>{QByteArray("Close\0", 6), "ConnectLan", QByteArray("PC\0", 3)}
                                        << QList<QString>{"Close", "ConnectLanPC"};
}

void TestProtocol::framerPlainPeer() {
    QFETCH(QList<QByteArray>, reads);
    QFETCH(QList<QString>, messages);
    Framer f;
    QList<QString> got;
    // All reads go through one Framer, so what it learned about the terminator in an earlier read
    // governs the later ones.
    for (const QByteArray& r : reads) got += f.feed(r);
    QCOMPARE(got, messages);
    // Every row must leave nothing buffered after its last read.
    QCOMPARE(f.pendingBytes(), 0);
    // Without the terminator, encode gives just the GBK bytes.
    QCOMPARE(Framer::encode(QStringLiteral("Disconnect"), false), QByteArray("Disconnect"));
}

void TestProtocol::framerOverflow() {
    // The argument caps how many bytes may wait unterminated: 16 here.
    Framer f(16);
    // This read ends in a terminator, so the framer treats the peer as terminating and buffers the
    // following reads.
    QCOMPARE(f.feed(Framer::encode(QStringLiteral("Close"))).size(), 1);
    QVERIFY(f.feed(QByteArray(10, 'x')).isEmpty());
    QVERIFY(!f.overflowed());
    // 10 + 10 = 20 waiting bytes pass the limit of 16, which sets overflowed.
    QVERIFY(f.feed(QByteArray(10, 'y')).isEmpty());
    QVERIFY(f.overflowed());
    // Once overflowed, even a complete terminated message yields nothing.
    QVERIFY(f.feed(Framer::encode(QStringLiteral("Close"))).isEmpty());
    // a long message that ends within one read is still whole
    Framer g(16);
    // The 40 bytes and their terminator arrive in one read, so nothing is left waiting and the
    // limit does not apply.
    QCOMPARE(g.feed(Framer::encode(QString(40, u'z'))).size(), 1);
}

// The tests need no widgets, so no QApplication is created.
QTEST_APPLESS_MAIN(TestProtocol)
#include "tst_protocol.moc"
