/*
 * Runs the import of one account book into another from start to finish. Books starts a session
 * server inside this process, over a system database and two account databases seeded with
 * kSourceData and kDestData, and lists both books in tAccount. Each test asks for the import in
 * one of two ways: through the TfrmImportAccountData dialog on a logged-in TdmClient, or as a raw
 * protocol message from Peer that carries the token Bound gets from fn_login. Afterwards it reads
 * the destination through inDest and compares the source's digest() with one taken before the
 * import, so any write to the source shows up. boxRules checks only the dialog's rules between its
 * checkboxes, with no server running.
 */
#include <QCheckBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "client/session/session.h"
#include "client/session/tdmclient.h"
#include "client/shell/tfrmimportaccountdata.h"
#include "client/shell/windowregistry.h"
#include "protocol/messages.h"
#include "server/session/servercore.h"
#include "server/session/tdmserver.h"
#include "server/session/tfrmservermain.h"
#include "tests/support/rawclient.h"
#include "tests/support/serversettings.h"
#include "tests/support/testdb.h"
#include "tests/support/testhelpers.h"
#include "widgets/msgbox.h"

using namespace tessor;
using namespace tessor::client;

namespace {

// The source book "源": a little of every kind, with balances moved since the opening.
const char* const kSourceData = R"(
insert into tUnits (fName) values ('件'), ('米');
insert into tProductType (fCode, fName, fParentID) values ('01', '面料', 0), ('02', '成衣', 0);
insert into tProductType (fCode, fName, fParentID) select '01-1', '棉布', fID from tProductType where fCode = '01';
insert into tProduct (fCode, fName, fTypeID, fUnitsName, fStatus, fIsPackage)
  select 'P1', '源产品一', fID, '米', 1, 0 from tProductType where fCode = '01-1';
insert into tProduct (fCode, fName, fTypeID, fUnitsName, fStatus, fIsPackage)
  select 'P2', '衬衫', fID, '件', 1, 0 from tProductType where fCode = '02';
insert into tProductTechnics (fProductID, fFilePath) select fID, '/docs/p.doc' from tProduct;
insert into tStorage (fCode, fName, fStatus) values ('S1', '原料库', 1), ('S2', '成品库', 1);
insert into tStorageTotal (fStorageID, fProductID, fCurQty, fAvgCost)
  select s.fID, p.fID, case p.fCode when 'P1' then 12.5 else 7 end, 3
    from tStorage s join tProduct p on (s.fCode, p.fCode) in (('S1', 'P1'), ('S2', 'P2'));
insert into tArea (fCode, fName, fParentID) values ('A', '华东', 0);
insert into tArea (fCode, fName, fParentID) select 'A-1', '苏州', fID from tArea where fCode = 'A';
insert into tPType (fCode, fName) values ('T1', '面料商');
insert into tProvider (fCode, fName, fAreaID, fTypeID, fStatus, fOriginSum, fRemain)
  select 'V1', '供应商一', a.fID, t.fID, 1, 100, 10 from tArea a, tPType t where a.fCode = 'A-1' and t.fCode = 'T1';
insert into tCustomer (fCode, fName, fAreaID, fStatus, fOriginSum, fRemain)
  select 'C1', '客户一', fID, 1, 500, 50 from tArea where fCode = 'A';
insert into tCustomer (fCode, fName, fStatus, fOriginSum, fRemain) values ('C2', '客户二', 1, 20, 0);
update tAccountC set fPaySum = 800 where fCustomerID = (select fID from tCustomer where fCode = 'C1');
insert into tDepartment (fCode, fName, fParentID, fStatus) values ('D1', '裁剪车间', 0, 1);
insert into tEmployee (fCode, fName, fDeptID, fTypeID, fSex, fStatus)
  select 'E1', '张三', d.fID, t.fID, '男', 1 from tDepartment d, tEType t where d.fCode = 'D1' and t.fFlag = 1;
insert into tWorkCenter (fName, fCap) values ('裁床', 8);
insert into tCapCondition (fName) values ('夜班');
insert into tTool (fWCID, fName, fNum) select fID, '裁床一号', 2 from tWorkCenter;
insert into tCap (fToolID, fCondition, fCap, fTime) select fID, '夜班', 5, 8 from tTool;
insert into tGroup (fCode, fName, fAdminName, fAdminPWD, fStatus, fNotes) values ('G1', '销售组', '', '', 1, '');
insert into tGroupRight (fGroupID, fFunctionID, fRun, fInsert, fEdit, fDelete, fPrint, fConfirm, fCancel, fFinish, fStart)
  select g.fID, f.fID, 1, 1, 0, 0, 0, 0, 0, 0, 0 from tGroup g, (select fID from tFunction order by fID limit 2) f;
insert into tUser (fCode, fName, fPWD, fStatus, fNotes, fFlag) values ('u1', '李四', 'Secret', 1, '', 0);
insert into tUserGroup (fUserID, fGroupID) select u.fID, g.fID from tUser u, tGroup g where u.fCode = 'u1';
insert into tDefSection (fName, fRoleID) select '裁剪', fID from tDepartment;
insert into tDefProcess (fName, fSecID, fWCID) select '开料', s.fID, w.fID from tDefSection s, tWorkCenter w;
insert into tDefMPS (fID, fName) values (77, '衬衫模板');
insert into tDefMPSSection (fDefMPSID, fDefID, fName, fSeqNo, fRoleID) select 77, fID, '裁剪', 1, fRoleID from tDefSection;
insert into tDefMPSProcess (fSectionID, fDefID, fName, fSeqNo, fProdID, fWCID)
  select ms.fID, p.fID, '开料', 1, pr.fID, p.fWCID from tDefMPSSection ms, tDefProcess p, tProduct pr where pr.fCode = 'P2';
)";

// The destination "本": keys taken first by rows the source does not have, then a few
// codes both books hold, which are kept as they are.
const char* const kDestData = R"(
update tUser set fPWD = 'Pw1' where fCode = 'admin';
insert into tUser (fCode, fName, fPWD, fStatus, fNotes, fFlag) values ('clerk', '职员', 'Pw1', 1, '', 0);
insert into tUnits (fName) values ('件');
insert into tProductType (fCode, fName, fParentID) values ('Z9', '其他', 0), ('01', '本面料', 0);
insert into tProduct (fCode, fName, fTypeID, fUnitsName, fStatus, fIsPackage)
  select 'P1', '本产品一', fID, '件', 1, 0 from tProductType where fCode = '01';
insert into tArea (fCode, fName, fParentID) values ('Z', '其他', 0);
insert into tCustomer (fCode, fName, fStatus) values ('Z1', '其他客户', 1), ('C1', '本客户一', 1);
insert into tDepartment (fCode, fName, fParentID, fStatus) values ('D0', '办公室', 0, 1);
)";

// The tables an import reads.
const char* const kTables[] = {"tunits", "tproducttype", "tproduct", "tproducttechnics", "tstorage", "tstoragetotal",
                               "tarea", "tptype", "tprovider", "tcustomer", "taccountc", "taccountp", "tdepartment",
                               "tetype", "temployee", "tworkcenter", "tgroup", "tgroupright", "tuser", "tusergroup",
                               "tdefsection", "tdefprocess", "tdefmps", "tdefmpssection", "tdefmpsprocess",
                               "tcapcondition", "ttool", "tcap"};

// The kinds string is positional: character k selects import kind k. This builds one '1' per kind.
// balancesBringTheirPartners instead builds a string of '0's and sets only the ImportAccountC
// position.
QString allKinds() { return QString(protocol::ImportKindCount, u'1'); }

// Tessorsrv's session server in this process, the books "源" (source) and "本"
// (destination) in its list, and clients of the destination's users.
struct Books {
    // Members are built in the order they are declared. sys must exist before dm reads its name,
    // dm before core, and core before window, so these lines cannot be reordered.
    test::TestDatabase sys{test::TestDatabase::System};
    test::TestDatabase source{test::TestDatabase::Account};
    test::TestDatabase dest{test::TestDatabase::Account};
    server::TdmServer dm{test::serverSettings(sys.name())};
    server::ServerCore core{dm};
    server::TfrmServerMain window{core};
    // These hold the aId values that tAccount generates for the two books. They stay zero until
    // setUp has run.
    int sourceId = 0;
    int destId = 0;

    // Starts the server first, then seeds both books, then lists them. It returns false only when
    // startUp fails; the results of the seed scripts are not checked.
    bool setUp() {
        if (!core.startUp(&window)) return false;
        source.run(QString::fromUtf8(kSourceData));
        dest.run(QString::fromUtf8(kDestData));
        Connection& s = sys.connection();
        // "returning aId" hands back the generated key. The tests later pass sourceId as the
        // import source, and client() stores destId as the session's account.
        sourceId = s.scalar("insert into tAccount (aName, aDataBaseName) values ('源', :d) returning aId", {{"d", source.name()}})
                       .toInt();
        destId = s.scalar("insert into tAccount (aName, aDataBaseName) values ('本', :d) returning aId", {{"d", dest.name()}})
                     .toInt();
        return true;
    }
    QVariant inDest(const QString& sql) { return dest.connection().scalar(sql); }
    // What the source holds, as one text: equal texts, unchanged book.
    QString digest() {
        QString d;
        for (const char* t : kTables)
            d += source.connection()
                     .scalar(QString("select md5(coalesce(string_agg(x::text, '|' order by x::text), '')) from %1 x").arg(t))
                     .toString();
        return d;
    }
    // Polls tState in the system database until the number of rows naming book 本 equals clients
    // exactly, or gives up after 5 seconds. qWaitFor keeps processing events while it waits, which
    // lets the in-process server handle the open message.
    bool opened(int clients) {
        return QTest::qWaitFor(
            [&] { return sys.connection().scalar("select count(*) from tState where lAccountName = '本'").toInt() == clients; },
            5000);
    }
    // A client of the destination's user `code`, logged in and with the book open at the
    // session server; null when any of it failed.
    std::unique_ptr<TdmClient> client(const QString& code, const QString& password) {
        // Client.ini is written into the Books' temporary directory, so no settings file outlives
        // the test.
        ClientSettings cs;
        cs.path = dir.filePath("Client.ini");
        cs.serverPort = core.sessions().port();
        cs.systemDatabase = sys.name();
        auto c = std::make_unique<TdmClient>(cs);
        c->start();
        // The client first has to reach the system database and open its list of books, which is
        // allowed up to 10 seconds.
        if (!QTest::qWaitFor([&] { return c->accountBooksOpen(); }, 10000)) return nullptr;
        c->account().setParams(test::clientParams());
        c->openAccountBook(dest.name());
        // Looks up the user's fID in the destination by code and checks the password against it. A
        // refused password makes the whole call return null.
        if (!c->checkPassword(inDest(QString("select fID from tUser where fCode = '%1'").arg(code)).toInt(), password))
            return nullptr;
        // Fills the shared session() record: the account is the destination's id, and the admin
        // flag is set only for the code "admin".
        session().accountId = destId;
        session().isAdmin = code == "admin";
        // After announcing itself to the server, the client counts as ready only once exactly one
        // tState row shows the book open.
        if (!c->send(protocol::openAccountMessage("本", code)) || !opened(1)) return nullptr;
        return c;
    }
    QTemporaryDir dir;
};

// An account session of the destination bound to a user, as a client's login is.
struct Bound {
    // This connection is separate from the client's own. fn_login binds it to a destination user,
    // and the session token read from it is what authorizes Peer::ask.
    Connection c;
    QString token;
    bool login(Books& b, const QString& code, const QString& password = QStringLiteral("Pw1")) {
        c.setParams(test::clientParams());
        c.setDatabase(b.dest.name());
        c.open();
        // The subquery turns the user's code into fID. A false result means the password was
        // refused, and login stops there.
        if (!c.scalar("select fn_login((select fID from tUser where fCode = :c), :p)", {{"c", code}, {"p", password}}).toBool())
            return false;
        // With true as its second argument, current_setting returns null instead of raising when
        // the setting is absent. An empty token therefore counts as a failed login.
        token = c.scalar("select current_setting('tessor.session_token', true)").toString();
        return !token.isEmpty();
    }
};

// A client of the protocol that has opened the destination.
struct Peer {
    test::RawClient raw;
    bool open(Books& b, const QString& book = QStringLiteral("本")) {
        // Connect, announce as host "peer", wait for any reply (null means none came), then ask to
        // open the book. open does not wait for the opening to take effect, so callers follow it
        // with Books::opened.
        if (!raw.connectTo(b.core.sessions().port())) return false;
        raw.send(protocol::connectMessage("Lan", "peer"));
        if (raw.next().isNull()) return false;
        raw.send(protocol::openAccountMessage(book, "admin"));
        return true;
    }
    // Sends one import request and waits up to 60 seconds for the next message. Any event other
    // than ImportReply becomes "(no answer)", which refused counts as a failure; the reply "0"
    // means success.
    QString ask(int sourceId, const QString& kinds, const QString& token) {
        raw.send(protocol::importMessage(sourceId, kinds, token));
        const protocol::ServerEvent e = protocol::parseServerMessage(raw.next(60000));
        return e.kind == protocol::ServerEvent::ImportReply ? e.text : QStringLiteral("(no answer)");
    }
};

}  // namespace

class TestImportBooks : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void importThroughTheWindow();
    void balancesBringTheirPartners();
    void refused_data();
    void refused();
    void refusalShownByTheWindow();
    void boxRules_data();
    void boxRules();
};

// msg::Script records every message box. The dialog is built through the registry's factory, as
// the main window would build it.
void TestImportBooks::importThroughTheWindow() {
    msg::Script script;
    Books b;
    QVERIFY(b.setUp());
    const QString before = b.digest();
    // the administrator's client, logged in to the destination
    const auto client = b.client("admin", "pw1");
    QVERIFY(client);

    const DialogFactory* factory = dialogClassFactory("TfrmImportAccountData");
    QVERIFY(factory);
    std::unique_ptr<QDialog> d((*factory)(nullptr));
    auto* w = qobject_cast<TfrmImportAccountData*>(d.get());
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QString("引入数据"));
    w->show();
    // The dialog lists every book except the open one, so only the source appears.
    QCOMPARE(w->QAccount.recordCount(), 1);  // the other books only
    QCOMPARE(w->QAccount.value("aId").toInt(), b.sourceId);
    for (QCheckBox* box : w->boxes) QVERIFY(box->isChecked());
    QVERIFY(w->btnImport->isDefault());
    w->btnImport->click();
    QCOMPARE(script.texts(), QStringList{"引入数据成功！"});

    // The import only reads the source: its digest must be unchanged.
    QCOMPARE(b.digest(), before);
    auto id = [&](const QString& table, const QString& code) {
        return b.inDest(QString("select fID from %1 where fCode = '%2'").arg(table, code)).toInt();
    };
    // kept by code, new ones added
    QCOMPARE(b.inDest("select string_agg(fCode || '=' || fName, ',' order by fCode) from tProduct").toString(),
             QString("P1=本产品一,P2=衬衫"));
    // fParentCode follows the tree. 01-1 sits under 01, and top-level types have an empty parent
    // code.
    QCOMPARE(b.inDest("select string_agg(fCode || '<' || fParentCode, ',' order by fCode) from tProductType").toString(),
             QString("01<,01-1<01,02<,Z9<"));
    // Parent and type keys point at the destination's rows, found by code, not at the source's
    // IDs.
    QCOMPARE(b.inDest("select fParentID from tProductType where fCode = '01-1'").toInt(), id("tProductType", "01"));
    QCOMPARE(b.inDest("select fTypeID from tProduct where fCode = 'P2'").toInt(), id("tProductType", "02"));
    // The unit both books hold appears once.
    QCOMPARE(b.inDest("select string_agg(fName, ',' order by fName) from tUnits").toString(), QString("件,米"));
    // documents come with new products only
    QCOMPARE(b.inDest("select string_agg(p.fCode, ',') from tProductTechnics t join tProduct p on p.fID = t.fProductID")
                 .toString(),
             QString("P2"));
    // Stock balances come across and are printed with two decimals: the source's 12.5 shows as
    // 12.50.
    QCOMPARE(b.inDest("select string_agg(s.fCode || '/' || p.fCode || '=' || t.fCurQty, ',' order by s.fCode) "
                      "from tStorageTotal t join tStorage s on s.fID = t.fStorageID join tProduct p on p.fID = t.fProductID")
                 .toString(),
             QString("S1/P1=12.50,S2/P2=7.00"));
    // The provider's area is remapped to the destination's A-1.
    QCOMPARE(b.inDest("select fAreaID from tProvider where fCode = 'V1'").toInt(), id("tArea", "A-1"));
    // balances: the source's become the openings; a customer both books hold keeps its name
    QCOMPARE(b.inDest("select string_agg(c.fCode || '=' || c.fName || ':' || a.fPaySum::numeric(10,0) || '/' || "
                      "a.fRemain::numeric(10,0), ',' order by c.fCode) from tCustomer c join tAccountC a on a.fCustomerID = c.fID")
                 .toString(),
             QString("C1=本客户一:800/50,C2=客户二:20/0,Z1=其他客户:0/0"));
    // The destination had no provider, so exactly one tAccountP row is expected: V1's.
    QCOMPARE(b.inDest("select a.fPaySum::numeric(10,0) || '/' || a.fRemain::numeric(10,0) from tAccountP a").toString(),
             QString("100/10"));
    QCOMPARE(b.inDest("select fDeptID from tEmployee where fCode = 'E1'").toInt(), id("tDepartment", "D1"));
    QCOMPARE(b.inDest("select fDeptCode from tEmployee where fCode = 'E1'").toString(), QString("D1"));
    // resources with their work center and their capacities
    QCOMPARE(b.inDest("select t.fWCID = w.fID and w.fName = '裁床' and t.fNum = 2 from tTool t, tWorkCenter w").toBool(), true);
    QCOMPARE(b.inDest("select c.fCondition || '=' || c.fCap from tCap c join tTool t on t.fID = c.fToolID").toString(),
             QString("夜班=5.00"));
    // users keep their passwords and groups, groups their rights; the administrator is kept
    QCOMPARE(b.inDest("select string_agg(fCode, ',' order by fCode) from tUser").toString(), QString("admin,clerk,u1"));
    // u1's stored password still checks, and the check ignores letter case.
    QVERIFY(b.inDest("select fn_pwcheck('secret', fPWD) from tUser where fCode = 'u1'").toBool());
    QCOMPARE(b.inDest("select g.fCode from tUserGroup m join tUser u on u.fID = m.fUserID join tGroup g on g.fID = m.fGroupID")
                 .toString(),
             QString("G1"));
    // The source gave G1 rights to the first two functions, so two rights rows must arrive.
    QCOMPARE(b.inDest("select count(*) from tGroupRight where fGroupID = (select fID from tGroup where fCode = 'G1')").toInt(), 2);
    // the plan template and what it refers to
    QCOMPARE(b.inDest("select count(*) from tDefMPS where fName = '衬衫模板'").toInt(), 1);
    // The template's process refers to the destination's P2, reached through its section.
    QCOMPARE(b.inDest("select p.fProdID from tDefMPSProcess p join tDefMPSSection s on s.fID = p.fSectionID "
                      "join tDefMPS m on m.fID = s.fDefMPSID")
                 .toInt(),
             id("tProduct", "P2"));
    QCOMPARE(b.inDest("select fWCID from tDefMPSProcess").toInt(), b.inDest("select fID from tWorkCenter").toInt());
    QCOMPARE(b.inDest("select fRoleID from tDefMPSSection").toInt(), id("tDepartment", "D1"));
    // a template's key is no plan's to come
    QVERIFY(b.inDest("select fID from tDefMPS").toInt() != 77 ||
            b.inDest("select nextval(pg_get_serial_sequence('tmps', 'fid')) > 77").toBool());

    // again: everything is found by its code, nothing doubles
    const QString counts = "select (select count(*) from tProduct) || '/' || (select count(*) from tCustomer) || '/' || "
                           "(select count(*) from tUser) || '/' || (select count(*) from tDefMPS)";
    // The counts are taken after the first import; a second import must leave them exactly as they
    // are.
    const QString once = b.inDest(counts).toString();
    script.clear();
    w->btnImport->click();
    QCOMPARE(script.texts(), QStringList{"引入数据成功！"});
    QCOMPARE(b.inDest(counts).toString(), once);
    QCOMPARE(b.digest(), before);
    client->shutDown();
}

// Only the customer-balance kind is asked for, yet it brings customers and their areas: C2 is
// added alongside C1, and the areas A and A-1 arrive. Providers and products are not touched. The
// token comes from Bound's login, not from Peer's own open.
void TestImportBooks::balancesBringTheirPartners() {
    Books b;
    QVERIFY(b.setUp());
    Bound admin;
    QVERIFY(admin.login(b, "admin"));
    Peer p;
    QVERIFY(p.open(b));
    QVERIFY(b.opened(1));
    QString kinds(protocol::ImportKindCount, u'0');
    kinds[protocol::ImportAccountC] = u'1';
    QCOMPARE(p.ask(b.sourceId, kinds, admin.token), QString("0"));
    QCOMPARE(b.inDest("select string_agg(fCode, ',' order by fCode) from tArea").toString(), QString("A,A-1,Z"));
    QCOMPARE(b.inDest("select string_agg(fCode, ',' order by fCode) from tCustomer").toString(), QString("C1,C2,Z1"));
    QCOMPARE(b.inDest("select count(*) from tProvider").toInt(), 0);
    QCOMPARE(b.inDest("select count(*) from tProduct").toInt(), 1);
}

void TestImportBooks::refused_data() {
    // Each row sets up one situation. answer is a prefix of the expected reply, so a reply may
    // carry more text after it.
    QTest::addColumn<QString>("user");        // whose session asks
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("answer");      // what it starts with
    QTest::newRow("the same book") << "admin" << "same" << "不能从当前帐套本身引入数据！";
    QTest::newRow("a client has the book open") << "admin" << "client" << "帐套“本”正在被客户端“peer”使用";
    QTest::newRow("a session works in the book") << "admin" << "session" << "帐套“本”正在被客户端“职员”使用";
    QTest::newRow("not an administrator") << "clerk" << "" << "只有超级用户才能引入数据！";
    // With no user, refused keeps its default token of 48 '0' characters, which no login produced.
    QTest::newRow("a made-up session") << "" << "" << "登录已失效，请重新登录！";
    QTest::newRow("the book is in effect") << "admin" << "effect" << "帐套“本”已经启用";
    QTest::newRow("no book opened") << "admin" << "unopened" << "请先登录帐套！";
    // destId + 100 is not listed in tAccount.
    QTest::newRow("a book of the list only") << "admin" << "unlisted" << "所选的帐套不存在";
    // the areas' codes do not fit the destination's tree: what was copied before goes too
    QTest::newRow("a failure half way") << "admin" << "conflict" << "已有代码“A-1”";
}

void TestImportBooks::refused() {
    QFETCH(QString, user);
    QFETCH(QString, situation);
    QFETCH(QString, answer);
    Books b;
    QVERIFY(b.setUp());
    const QString before = b.digest();
    Bound asker, other;
    // This default token is used only when no user logs in.
    QString token(48, u'0');
    if (!user.isEmpty()) {
        QVERIFY(asker.login(b, user));
        token = asker.token;
    }
    Peer p, second;
    // For "unopened", the peer opens a book with an empty name. No tState row appears, so opened
    // is not waited for.
    QVERIFY(p.open(b, situation == "unopened" ? QString() : QStringLiteral("本")));
    // A second peer holding the same book raises the tState count to 2.
    if (situation == "client") {
        QVERIFY(second.open(b));
        QVERIFY(b.opened(2));
    } else if (situation != "unopened") {
        QVERIFY(b.opened(1));
    }
    // The clerk's own session bound to the destination is what makes the book busy here.
    if (situation == "session") QVERIFY(other.login(b, "clerk"));
    if (situation == "effect") b.dest.run("update tBookSetting set fTakeEffect = 1");
    // A top-level A-1 in the destination clashes with the source's A-1, which sits under A. The
    // import must fail on it and keep nothing it had already copied.
    if (situation == "conflict") b.dest.run("insert into tArea (fCode, fName, fParentID) values ('A-1', '别处', 0)");
    // "same" names the destination as its own source; "unlisted" names an id that is not in
    // tAccount.
    const int source = situation == "same" ? b.destId : situation == "unlisted" ? b.destId + 100 : b.sourceId;
    const QString got = p.ask(source, allKinds(), token);
    // Besides the prefix, the check rules out success ("0") and a missing reply.
    QVERIFY2(got.startsWith(answer) && got != "0" && got != "(no answer)", qPrintable(got));
    // The destination must still hold only its seeded rows: one product, and the two users admin
    // and clerk. The source must be unchanged as well.
    QCOMPARE(b.inDest("select count(*) from tProduct").toInt(), 1);
    QCOMPARE(b.inDest("select count(*) from tUser").toInt(), 2);
    QCOMPARE(b.digest(), before);
}

// The dialog is built directly, skipping the main window's admin check, so the refusal can only
// come from the server. importData returns false and the dialog stays open.
void TestImportBooks::refusalShownByTheWindow() {
    msg::Script script;
    Books b;
    QVERIFY(b.setUp());
    // a clerk past the main window's rule: the server still refuses
    const auto client = b.client("clerk", "Pw1");
    QVERIFY(client);
    TfrmImportAccountData w(nullptr);
    w.show();
    QVERIFY(!w.importData());
    // The failure box joins the fixed heading and the server's reply with "\n\r".
    QCOMPARE(script.texts(), QStringList{"引入数据失败！\n\r只有超级用户才能引入数据！"});
    QVERIFY(w.isVisible());
    QCOMPARE(b.inDest("select count(*) from tProduct").toInt(), 1);
    client->shutDown();
}

void TestImportBooks::boxRules_data() {
    using namespace protocol;
    // Every box starts checked, and each click toggles one box and whatever boxes depend on it.
    // unchecked may be given in any order, because boxRules sorts it.
    QTest::addColumn<QList<int>>("clicks");  // from all checked
    QTest::addColumn<QList<int>>("unchecked");
    QTest::newRow("products take the stock along") << QList<int>{ImportProduct} << QList<int>{ImportProduct, ImportStorageTotal};
    QTest::newRow("storages take the stock along") << QList<int>{ImportStorage} << QList<int>{ImportStorage, ImportStorageTotal};
    // Trace: the Product click clears Product and StorageTotal, the Storage click clears Storage,
    // and the StorageTotal click checks it again and brings Product and Storage back, leaving
    // nothing unchecked.
    QTest::newRow("stock brings products and storages")
        << QList<int>{ImportProduct, ImportStorage, ImportStorageTotal} << QList<int>{};
    QTest::newRow("stock alone") << QList<int>{ImportStorageTotal} << QList<int>{ImportStorageTotal};
    QTest::newRow("areas take the four partner boxes")
        << QList<int>{ImportArea}
        << QList<int>{ImportArea, ImportProvider, ImportAccountP, ImportCustomer, ImportAccountC};
    // The Area click clears all five partner boxes. The AccountC click then checks it again along
    // with Area and Customer, so only Provider and AccountP stay cleared.
    QTest::newRow("a customer balance brings areas and customers")
        << QList<int>{ImportArea, ImportAccountC} << QList<int>{ImportProvider, ImportAccountP};
    QTest::newRow("providers bring areas") << QList<int>{ImportArea, ImportProvider}
                                           << QList<int>{ImportAccountP, ImportCustomer, ImportAccountC};
    QTest::newRow("providers take their balance") << QList<int>{ImportProvider} << QList<int>{ImportProvider, ImportAccountP};
    QTest::newRow("customers take their balance") << QList<int>{ImportCustomer} << QList<int>{ImportCustomer, ImportAccountC};
    QTest::newRow("a provider balance brings providers")
        << QList<int>{ImportProvider, ImportAccountP} << QList<int>{};
    QTest::newRow("a balance alone") << QList<int>{ImportAccountP} << QList<int>{ImportAccountP};
    QTest::newRow("departments take employees") << QList<int>{ImportDep} << QList<int>{ImportDep, ImportEmployee};
    QTest::newRow("employees bring departments") << QList<int>{ImportDep, ImportEmployee} << QList<int>{};
    QTest::newRow("groups take users") << QList<int>{ImportGroup} << QList<int>{ImportGroup, ImportUser};
    QTest::newRow("users bring groups") << QList<int>{ImportGroup, ImportUser} << QList<int>{};
    QTest::newRow("work centers alone") << QList<int>{ImportTool} << QList<int>{ImportTool};
    QTest::newRow("plan templates alone") << QList<int>{ImportMPS} << QList<int>{ImportMPS};
}

// A TdmClient is created with its settings in a temporary directory but is never started, and no
// server runs in this test.
void TestImportBooks::boxRules() {
    QFETCH(QList<int>, clicks);
    QFETCH(QList<int>, unchecked);
    msg::Script script;
    QTemporaryDir dir;
    ClientSettings cs;
    cs.path = dir.filePath("Client.ini");
    TdmClient client(cs);
    TfrmImportAccountData w(nullptr);
    // One box per import kind; box(k) returns the box for kind k.
    QCOMPARE(w.boxes.size(), int(protocol::ImportKindCount));
    for (int k : clicks) w.box(protocol::ImportKind(k))->click();
    QList<int> got;
    // The kinds are collected in ascending order, which is why the expected list is sorted before
    // comparing.
    for (int k = 0; k < protocol::ImportKindCount; ++k)
        if (!w.box(protocol::ImportKind(k))->isChecked()) got << k;
    std::sort(unchecked.begin(), unchecked.end());
    QCOMPARE(got, unchecked);
}

QTEST_MAIN(TestImportBooks)
#include "tst_import_books.moc"
