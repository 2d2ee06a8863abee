/*
 * Gives a test a client data module and a global session on its own account database, with no
 * server process involved. The constructor opens the account book on the test database, fills the
 * session for that book and logs in the template's administrator. loginAs reads the tUser row into
 * the session and loads group rights only for non-administrators. loginAsClerk writes a user, a
 * group and its right rows in one transaction, then logs in through loginAs. The destructor resets
 * the session before it releases the data module and the database.
 */
#include "tests/support/clientsession.h"

#include <QPointer>
#include <QTest>

#include "client/session/session.h"
#include "client/shell/windows.h"
#include "widgets/msgbox.h"

namespace tessor::test {

ClientSession::ClientSession() : db_(std::make_unique<TestDatabase>(TestDatabase::Account)) {
    client::ClientSettings settings;
    settings.path = QStringLiteral("/nonexistent/Client.ini");
    dm_ = std::make_unique<client::TdmClient>(settings);
    dm_->account().setParams(clusterParams());
    dm_->openAccountBook(db_->name());
    // The session is global, so it is replaced as a whole and nothing from an earlier test's user
    // or book remains in it.
    client::session() = client::Session{};
    client::session().accountId = 1;
    client::session().accountName = QStringLiteral("测试帐套");
    client::session().accountDatabase = db_->name();
    client::session().accountInEffect = true;
    // This comes last because loginAs queries through account(), which the openAccountBook call
    // above has opened.
    loginAs(QStringLiteral("admin"));
}

ClientSession::~ClientSession() {
    client::session() = client::Session{};
    // The data module goes before the database it is connected to.
    dm_.reset();
    db_.reset();
}

void ClientSession::loginAs(const QString& userCode) {
    QSqlQuery q = account().exec(QStringLiteral("select fID, fCode, fName, fFlag from tUser where fCode = :c"),
                                 {{QStringLiteral("c"), userCode}});
    // An unknown code throws before any session field is touched, so the previous login stays in
    // effect.
    if (!q.next()) throw DbError(QStringLiteral("no user ") + userCode);
    client::Session& s = client::session();
    s.userId = q.value(0).toInt();
    s.userCode = q.value(1).toString();
    s.userName = q.value(2).toString().trimmed();
    // A nonzero fFlag makes the user an administrator.
    s.isAdmin = q.value(3).toInt() != 0;
    // The rights are emptied first so that an administrator never keeps rights loaded for an
    // earlier clerk.
    s.rights = ResultTable{};
    if (!s.isAdmin) dm_->loadRights(s.userId);
}

void ClientSession::loginAsClerk(const QList<QPair<int, QString>>& functions, const QString& rights) {
    static const QStringList all{QStringLiteral("fRun"),    QStringLiteral("fInsert"), QStringLiteral("fEdit"),
                                 QStringLiteral("fDelete"), QStringLiteral("fPrint"),  QStringLiteral("fConfirm"),
                                 QStringLiteral("fCancel"), QStringLiteral("fFinish"), QStringLiteral("fStart")};
    // fRun is always granted. For example, "fInsert,fEdit" grants fRun, fInsert and fEdit, while
    // "all" grants all nine columns.
    const QStringList granted = rights == QLatin1String("all") ? all : (QStringList{QStringLiteral("fRun")} +
                                                                        rights.split(u',', Qt::SkipEmptyParts));
    // The user, the group, the link between them and every rights row are committed together at
    // the end.
    Transaction t(account());
    const int user = account()
                         .scalar(QStringLiteral("insert into tUser (fCode, fName, fPWD, fFlag) "
                                                "values ('clerk', '职员', '', 0) returning fID"))
                         .toInt();
    const int group = account()
                          .scalar(QStringLiteral("insert into tGroup (fCode, fName) values ('T', '测试组') returning fID"))
                          .toInt();
    account().exec(QStringLiteral("insert into tUserGroup (fUserID, fGroupID) values (:u, :g)"),
                   {{QStringLiteral("u"), user}, {QStringLiteral("g"), group}});
    for (const auto& [module, action] : functions) {
        QStringList cols{QStringLiteral("fGroupID"), QStringLiteral("fFunctionID")};
        QStringList vals{QStringLiteral(":g"), QStringLiteral("(select fID from tFunction where fModuleID = :m and "
                                                              "fActionName = :a)")};
        for (const QString& r : all) {
            cols << r;
            // With the grant {fRun, fInsert}, the values after :g and the subquery are
            // 1,1,0,0,0,0,0,0,0, in the order of `all`. The comparison ignores case.
            vals << (granted.contains(r.trimmed(), Qt::CaseInsensitive) ? QStringLiteral("1") : QStringLiteral("0"));
        }
        account().exec(QStringLiteral("insert into tGroupRight (%1) values (%2)").arg(cols.join(u','), vals.join(u',')),
                       {{QStringLiteral("g"), group}, {QStringLiteral("m"), module}, {QStringLiteral("a"), action}});
    }
    t.commit();
    // The login comes after the commit, so loadRights reads the rows just written.
    loginAs(QStringLiteral("clerk"));
}

void ClientSession::setInEffect(bool inEffect) {
    // Every tBookSetting row is updated, and the session mirrors the flag so the two agree.
    account().exec(QStringLiteral("update tBookSetting set fTakeEffect = :e"), {{QStringLiteral("e"), inEffect ? 1 : 0}});
    client::session().accountInEffect = inEffect;
}

void checkPageFunction(int module, const QString& action, const QString& caption) {
    msg::Script script;
    QWidget page;
    QPointer<QWidget> opened = client::openPageFunction(&page, module, action);
    QVERIFY(opened);
    // Any box shown while opening fails the test, which reports the last box's text.
    QVERIFY2(script.shown().isEmpty(), qPrintable(script.last()));
    QCOMPARE(opened->windowTitle(), caption);
    // A second choice must return the very window that is already open, not a new one.
    QCOMPARE(client::openPageFunction(&page, module, action), opened.data());
    delete opened.data();
}

}  // namespace tessor::test
