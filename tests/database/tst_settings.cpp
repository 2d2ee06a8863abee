/*
 * Tests reading and writing INI files, the defaults of the server settings, and parsing of
 * connection strings. IniFile matches section and key names regardless of case and trims values. A
 * write changes lines in place and appends new keys and sections. ConnectionParams::parse either
 * returns host, port, user and password or returns nothing.
 */
#include <QTemporaryDir>
#include <QTest>

#include "database/connstring.h"
#include "database/ini.h"
#include "server/session/serversettings.h"

using namespace tessor;

class TestSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void iniKeepsRawValues();
    void iniWriteKeepsOtherLines();
    void serverIniDefaults();
    void connectionString_data();
    void connectionString();
};

// The open result is ignored. The QFile closes when it goes out of scope, so the text is on disk
// once the path is returned.
static QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& text) {
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    return path;
}

void TestSettings::iniKeepsRawValues() {
    QTemporaryDir dir;
    const QString path = writeFile(dir, "a.ini",
                                   "; comment\r\n[lan]\r\nservername = 127.0.0.1,54329 \r\n[ConnetString]\r\n"
                                   "PassWord=a;b=c\r\nUserId=\r\n");
    IniFile ini(path);
    // The trailing space after the value is trimmed, and the section and key match in a different
    // case.
    QCOMPARE(ini.value("Lan", "ServerName"), QStringLiteral("127.0.0.1,54329"));
    // A semicolon after the key belongs to the value, so "a;b=c" is kept whole.
    QCOMPARE(ini.value("CONNETSTRING", "password"), QStringLiteral("a;b=c"));
    QVERIFY(ini.contains("ConnetString", "UserId"));
    // A key that is present with an empty value returns empty text, not the default. Only missing
    // keys fall back to the default.
    QCOMPARE(ini.value("ConnetString", "UserId", "sa"), QString());  // present but empty
    QCOMPARE(ini.value("ConnetString", "PSI", "True"), QStringLiteral("True"));
    QCOMPARE(ini.value("Missing", "Key", "d"), QStringLiteral("d"));
}

void TestSettings::iniWriteKeepsOtherLines() {
    QTemporaryDir dir;
    const QString path = writeFile(dir, "Client.ini", "[Client]\nIsRemote=False\n\n[Other]\nx=1\n");
    IniFile ini(path);
    ini.setValue("client", "ServerAddress", "10.0.0.5");
    ini.setValue("Client", "IsRemote", "True");
    ini.setValue("New", "k", "v");
    QVERIFY(ini.save());
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    // The existing key is changed in place. A new key goes at the end of its section, before the
    // blank line. A new section goes at the end of the file.
    QCOMPARE(QString::fromUtf8(f.readAll()),
             QStringLiteral("[Client]\nIsRemote=True\nServerAddress=10.0.0.5\n\n[Other]\nx=1\n[New]\nk=v\n"));
    QCOMPARE(IniFile(path).value("Client", "ServerAddress"), QStringLiteral("10.0.0.5"));
}

void TestSettings::serverIniDefaults() {
    // With no file to read, both connection strings, the port 1981 and the system database name
    // all take their built-in values.
    const auto s = server::ServerSettings::load(QStringLiteral("/nonexistent/server.ini"));
    const QString expected = QStringLiteral(
        "Provider=SQLOLEDB.1;PassWord=\"\";Persist Security Info=True;User ID=sa;Data Source=127.0.0.1;");
    QCOMPARE(s.lanString(), expected);
    QCOMPARE(s.remoteString(), expected);
    QCOMPARE(s.port, quint16(1981));
    QCOMPARE(s.systemDatabase, QStringLiteral("TessorSys"));

    QTemporaryDir dir;
    const QString path =
        writeFile(dir, "server.ini", "[Lan]\nServerName=10.1.1.1,5433\n[Remote]\nServerName=db.example.com\n");
    const auto t = server::ServerSettings::load(path);
    // ServerName becomes the Data Source of the matching string, with any ",port" part kept.
    QVERIFY(t.lanString().contains("Data Source=10.1.1.1,5433;"));
    QVERIFY(t.remoteString().contains("Data Source=db.example.com;"));
}

void TestSettings::connectionString_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::newRow("built") << buildConnectionString("SQLOLEDB.1", "pw", "True", "sa", "127.0.0.1,54329") << true
                           << "127.0.0.1" << 54329 << "sa" << "pw";
    // Without a ",port" part, the port defaults to 5432.
    QTest::newRow("host only") << buildConnectionString("P", "", "True", "sa", "dbhost") << true << "dbhost" << 5432
                               << "sa" << "";
    // A password containing ;, = and a double quote round-trips through buildConnectionString and
    // parse.
    QTest::newRow("password with ; and =") << buildConnectionString("P", "a;b=\"c", "True", "u", "h,1") << true << "h"
                                           << 1 << "u" << "a;b=\"c";
    // Key names match in any case, and spaces around the host and port are ignored.
    QTest::newRow("keys in any case") << "data source=h , 7;user id=x;password=\"y\"" << true << "h" << 7 << "x"
                                      << "y";
    QTest::newRow("no data source") << "Provider=P;User ID=sa;" << false << "" << 0 << "" << "";
    QTest::newRow("bad port") << "Data Source=h,abc;" << false << "" << 0 << "" << "";
    // A port that is not a number, or is above 65535, makes parse return nothing.
    QTest::newRow("port out of range") << "Data Source=h,70000;" << false << "" << 0 << "" << "";
}

void TestSettings::connectionString() {
    QFETCH(QString, text);
    QFETCH(bool, ok);
    const auto p = ConnectionParams::parse(text);
    QCOMPARE(p.has_value(), ok);
    if (!ok) return;
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QCOMPARE(p->host, host);
    QCOMPARE(p->port, port);
    QCOMPARE(p->user, user);
    QCOMPARE(p->password, password);
}

QTEST_APPLESS_MAIN(TestSettings)
#include "tst_settings.moc"
