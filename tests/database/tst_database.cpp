/*
 * Tests the database layer against a live PostgreSQL test database that initTestCase fills once
 * with the table tt, the table tRefuse and several plpgsql and sql functions. Every slot except
 * openFailureIsDbError's own connections shares the single Connection held by db_, so each test
 * first clears the rows it counts. The slots cover named and positional binding, statement
 * splitting, transactions and savepoints, how DbError cleans and translates server errors,
 * reopening after the server ends a session, ProcCall, literal quoting, and the tState and tLog
 * bookkeeping. cleanupTestCase deletes db_, which must outlive every other slot.
 */
#include <QTest>

#include "database/connection.h"
#include "database/proccall.h"
#include "database/sqlquote.h"
#include "tests/support/testdb.h"

using namespace tessor;
using tessor::test::TestDatabase;

class TestDatabaseLayer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void openFailureIsDbError();
    void namedParametersAndCasts();
    void binding_data();
    void binding();
    void severalStatements();
    void failedStatementKeepsTransaction();
    void savepointsNestAndRollBack();
    void errorTextIsCleaned();
    void refusalsReadInChinese_data();
    void refusalsReadInChinese();
    void lostConnectionReopens();
    void procedureCall();
    void quoting_data();
    void quoting();
    void sessionLogFollowsState();

private:
    // Created in initTestCase and deleted in cleanupTestCase, so it is valid only while the other
    // slots run.
    TestDatabase* db_ = nullptr;
    // The argument is pasted after "from" unchanged, so callers can pass a table followed by a
    // where clause, as lostConnectionReopens does.
    int count(const QString& table) { return db_->connection().scalar("select count(*) from " + table).toInt(); }
};

void TestDatabaseLayer::initTestCase() {
    db_ = new TestDatabase(TestDatabase::System);
    // tRefuse is sized to provoke each refusal: name holds 5 characters, amount holds at most
    // 9999.99, and row 2 references row 1, so deleting row 1 is refused. pTestFail raises through
    // pTestInner so that the error arrives with a nested call context.
    db_->run(R"(
        create table tt (id integer primary key, name text);
        create function pTestOut(billtype integer, prefix text, out newid integer, out label text)
          language plpgsql as $$ begin newid := billtype * 10; label := coalesce(prefix, '-') || newid; end $$;
        create function pTestRows(n integer) returns table(fID integer, fName text)
          language sql as $$ select g, 'row' || g from generate_series(1, n) g $$;
        create function pTestScalar(dbname text) returns integer
          language sql as $$ select case when dbname = 'taken' then 1 else 0 end $$;
        create function pTestFail() returns void
          language plpgsql as $$ begin perform pTestInner(); end $$;
        create function pTestInner() returns void
          language plpgsql as $$ begin raise exception '库存不足: %', 5; end $$;
        create table tRefuse (id integer primary key, name varchar(5), amount numeric(6,2),
                              ref integer references tRefuse (id), qty numeric(10,2) check (qty > 0),
                              code varchar(10) not null default 'a');
        insert into tRefuse (id) values (1);
        insert into tRefuse (id, ref) values (2, 1);
        create function pTestRaise(code text, message text) returns void
          language plpgsql as $$ begin raise exception '%', message using errcode = code; end $$;
    )");
}

void TestDatabaseLayer::cleanupTestCase() { delete db_; }

void TestDatabaseLayer::openFailureIsDbError() {
    // A fresh Connection is used because a failed open must not disturb the shared one.
    Connection c;
    ConnectionParams p = test::clusterParams();
    p.password = QStringLiteral("wrong");
    c.setParams(p);
    c.setDatabase(db_->name());
    try {
        c.open();
        QFAIL("opened with a wrong password");
    } catch (const DbError& e) {
        QVERIFY(!c.isOpen());
        // The server's own wording is kept in message() here rather than replaced.
        QVERIFY(e.message().contains("password authentication failed"));
    }
    // database names fold to lower case, as PostgreSQL folds unquoted names
    Connection d;
    d.setParams(test::clusterParams());
    d.setDatabase(db_->name().toUpper());
    d.open();
    QVERIFY(d.isOpen());
}

void TestDatabaseLayer::namedParametersAndCasts() {
    Connection& c = db_->connection();
    // The key ":b" shows that a leading colon in a parameter name is accepted. The ':not' inside
    // the literal is left alone, and the injection text comes back verbatim, so it was sent as
    // data.
    QSqlQuery q = c.exec("select :a::integer + 1, ':not' || :b, :b", {{"a", 41}, {":b", "O'Brien; drop table tt"}});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 42);
    QCOMPARE(q.value(1).toString(), QStringLiteral(":notO'Brien; drop table tt"));
    // A typed null QString binds as SQL NULL, and "name = NULL" matches nothing. count(*) is
    // bigint, which arrives as qlonglong.
    QCOMPARE(c.scalar("select count(*) from tt where name = :n", {{"n", QVariant(QMetaType(QMetaType::QString))}}),
             QVariant(qlonglong(0)));
    // With no row returned, scalar gives a null QVariant rather than throwing.
    QVERIFY(c.scalar("select 1 where false").isNull());
    QCOMPARE(c.scalar("select :t", {{"t", true}}).toInt(), 1);  // booleans are 0/1
    // Adding one day to the last day of a year must roll over into the next year, which only works
    // if the bound QDate reaches the server as a real date.
    QCOMPARE(c.scalar("select :d::date + 1", {{"d", QDate(2026, 12, 31)}}).toDate(), QDate(2027, 1, 1));
    const QDateTime t(QDate(2026, 3, 29), QTime(2, 30, 15));
    // timestamp(0) keeps whole seconds, so the QDateTime round-trips exactly.
    QCOMPARE(c.scalar("select :t::timestamp(0)", {{"t", t}}).toDateTime(), t);
    QCOMPARE(c.execPositional("select ?, ?", {1, "a?b"}).value(0), QVariant());  // not positioned yet
    // The '?' inside the literal is not a placeholder, so "x" || '?' gives "x?" and the trailing 2
    // fills the second marker.
    QSqlQuery p = c.execPositional("select ? || '?', ?", {"x", 2});
    QVERIFY(p.next());
    QCOMPARE(p.value(0).toString(), QStringLiteral("x?"));
    // A placeholder with no matching name is an error instead of being sent through as text.
    QVERIFY_THROWS_EXCEPTION(DbError, c.exec("select :missing", {{"other", 1}}));
}

void TestDatabaseLayer::binding_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("bound");
    // Each row gives SQL that contains :a and the text bind() must produce. Only a bare
    // placeholder is replaced: "::" casts, quoted literals (including doubled quotes and E''
    // escapes), quoted identifiers, line comments, nested block comments, dollar-quoted bodies and
    // array slices such as [1:2] are left as they are.
    QTest::newRow("cast") << "select :a::text" << "select 5::text";
    QTest::newRow("in literal") << "select ':a', :a" << "select ':a', 5";
    QTest::newRow("doubled quote") << "select 'it''s :a', :a" << "select 'it''s :a', 5";
    QTest::newRow("E string") << "select E'\\' :a', :a" << "select E'\\' :a', 5";
    QTest::newRow("quoted name") << "select 1 as \":a\", :a" << "select 1 as \":a\", 5";
    QTest::newRow("line comment") << "select :a -- :a\n, :a" << "select 5 -- :a\n, 5";
    QTest::newRow("block comment") << "select /* :a /* :a */ */ :a" << "select /* :a /* :a */ */ 5";
    QTest::newRow("dollar body") << "select $x$ :a $x$, $$:a$$, :a" << "select $x$ :a $x$, $$:a$$, 5";
    // Names match regardless of case, so :A takes the value of "a", and string values are quoted
    // with the embedded quote doubled.
    QTest::newRow("any case") << "select :A, :Name" << "select 5, 'O''Brien'";
    QTest::newRow("array slice") << "select (array[1,2,3])[1:2], :a" << "select (array[1,2,3])[1:2], 5";
}

void TestDatabaseLayer::binding() {
    QFETCH(QString, sql);
    QFETCH(QString, bound);
    Connection& c = db_->connection();
    QCOMPARE(c.bind(sql, {{"a", 5}, {"name", "O'Brien"}}), bound);
    // Running the same SQL proves the bound text is valid for the server, not merely equal to the
    // expected string.
    c.exec(sql, {{"a", 5}, {"name", "O'Brien"}});  // and PostgreSQL takes it
}

void TestDatabaseLayer::severalStatements() {
    Connection& c = db_->connection();
    c.exec("delete from tt");
    // Splitting happens only at semicolons outside literals, comments and dollar quotes, and the
    // trailing empty piece is dropped. A comment stays attached to the statement that follows it.
    QCOMPARE(Connection::splitStatements("select 1; select ';' ; -- ;\n select $$;$$;"),
             (QStringList{"select 1", "select ';'", "-- ;\n select $$;$$"}));
    // a failure in a later statement is reported, and the earlier ones do not stay
    QVERIFY_THROWS_EXCEPTION(DbError, c.exec("insert into tt values (50, 'x'); insert into tt values (50, 'y')"));
    QCOMPARE(c.scalar("select count(*) from tt where id = 50").toInt(), 1);  // autocommit: the first stays
    c.begin();
    // Inside a transaction the failing pair leaves no rows, while the transaction itself remains
    // usable.
    QVERIFY_THROWS_EXCEPTION(DbError, c.exec("insert into tt values (51, 'x'); insert into tt values (51, 'y')"));
    c.exec("insert into tt values (52, 'z')");  // the transaction survived, without the failed pair
    c.commit();
    // Only 50 from the autocommit pair and 52 remain. 51 went with the failed pair.
    QCOMPARE(c.scalar("select string_agg(id::text, ',' order by id) from tt").toString(), QStringLiteral("50,52"));
    // A multi-statement exec returns the query of the last statement, not yet positioned on a row.
    QCOMPARE(c.exec("select 1; select 2").value(0), QVariant());
    QSqlQuery last = c.exec("select 1; select 2 as two");
    QVERIFY(last.next());
    QCOMPARE(last.value(0).toInt(), 2);
}

void TestDatabaseLayer::failedStatementKeepsTransaction() {
    Connection& c = db_->connection();
    c.exec("delete from tt");
    c.begin();
    c.exec("insert into tt values (1, 'a')");
    try {
        // In plain PostgreSQL a failed statement leaves the transaction aborted. This checks that
        // Connection keeps the transaction usable after a unique violation (SQLSTATE 23505).
        c.exec("insert into tt values (1, 'dup')");
        QFAIL("duplicate key accepted");
    } catch (const DbError& e) {
        QCOMPARE(e.sqlState(), QStringLiteral("23505"));
    }
    QVERIFY(c.inTransaction());
    c.exec("insert into tt values (2, 'b')");  // the transaction still works
    c.commit();
    QVERIFY(!c.inTransaction());
    QCOMPARE(count("tt"), 2);
}

void TestDatabaseLayer::savepointsNestAndRollBack() {
    Connection& c = db_->connection();
    c.exec("delete from tt");
    {
        Transaction outer(c);
        c.exec("insert into tt values (1, 'kept')");
        {
            // A Savepoint that goes out of scope without commit() rolls back to itself, removing
            // row 2 while row 1 of the outer transaction stays.
            Savepoint inner(c);
            c.exec("insert into tt values (2, 'dropped')");
            try {
                c.exec("insert into tt values (2, 'dup')");  // aborts up to the inner savepoint
            } catch (const DbError&) {
            }
        }  // inner rolled back
        {
            Savepoint kept(c);
            c.exec("insert into tt values (3, 'kept too')");
            kept.commit();
        }
        outer.commit();
    }
    QVERIFY(!c.inTransaction());
    QCOMPARE(c.scalar("select string_agg(id::text, ',' order by id) from tt").toString(), QStringLiteral("1,3"));
    {
        // A Transaction destroyed without commit() rolls back and leaves the connection outside a
        // transaction.
        Transaction t(c);
        c.exec("insert into tt values (9, 'gone')");
    }  // never committed
    QVERIFY(!c.inTransaction());
    QCOMPARE(count("tt"), 2);
}

void TestDatabaseLayer::errorTextIsCleaned() {
    Connection& c = db_->connection();
    try {
        c.exec("select pTestFail()");
        QFAIL("no error");
    } catch (const DbError& e) {
        // message() holds only the raised text, without the server's context lines from the nested
        // pTestInner call. P0001 is PostgreSQL's code for a plain RAISE EXCEPTION.
        QCOMPARE(e.message(), QStringLiteral("库存不足: 5"));
        QCOMPARE(e.sqlState(), QStringLiteral("P0001"));
        // text() is the form shown to users: "\n\r", then the message, then the SQLSTATE in a
        // fixed suffix.
        QCOMPARE(e.text(), QStringLiteral("\n\r库存不足: 5 (错误码:P0001)"));
    }
    try {
        c.exec("select * from no_such_table");
        QFAIL("no error");
    } catch (const DbError& e) {
        // A missing table is not translated, so the server's English sentence passes through.
        QCOMPARE(e.message(), QStringLiteral("relation \"no_such_table\" does not exist"));
        QCOMPARE(e.sqlState(), QStringLiteral("42P01"));
    }
}

// What PostgreSQL refuses reaches the clerk as a Chinese sentence behind the window's
// fixed text; what our own functions raise in Chinese stays as it is.
void TestDatabaseLayer::refusalsReadInChinese_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("said");  // a piece of what PostgreSQL said, kept aside

    // numeric(6,2) holds at most 9999.99, so 123456.7 overflows. In the next row, 2147483647 is
    // the largest integer, so adding 1 is out of range.
    QTest::newRow("number too large") << "insert into tRefuse (id, amount) values (10, 123456.7)" << "22003"
                                      << "数值超出了允许的范围" << "numeric field overflow";
    QTest::newRow("integer out of range") << "select 2147483647::integer + 1" << "22003" << "数值超出了允许的范围"
                                          << "out of range";
    QTest::newRow("text too long") << "insert into tRefuse (id, name) values (10, '面料供应商甲')" << "22001"
                                   << "文字超出了允许的长度" << "too long";
    QTest::newRow("duplicate") << "insert into tRefuse (id) values (1)" << "23505" << "与已有的记录重复"
                               << "duplicate key";
    QTest::newRow("missing reference") << "insert into tRefuse (id, ref) values (10, 99)" << "23503"
                                       << "引用的资料不存在，可能已被其他用户删除" << "foreign key";
    QTest::newRow("reference in use") << "delete from tRefuse where id = 1" << "23503"
                                      << "该记录已被其他资料引用，不能删除或修改" << "update or delete";
    QTest::newRow("required value") << "insert into tRefuse (id, code) values (10, null)" << "23502"
                                    << "有必须填写的内容为空" << "not-null";
    QTest::newRow("broken rule") << "insert into tRefuse (id, qty) values (10, -1)" << "23514"
                                 << "数据不符合规定的条件" << "check constraint";
    // The local timeout applies only inside the Transaction opened by refusalsReadInChinese, so it
    // cannot slow later tests.
    QTest::newRow("timeout") << "set local statement_timeout = 50; select pg_sleep(2)" << "57014"
                             << "操作超时，已被取消，请稍后重试" << "statement timeout";
    // pTestRaise produces these codes on demand. With English text the message is translated,
    // while the Chinese texts in the "our own" rows pass through with the same codes.
    QTest::newRow("deadlock") << "select pTestRaise('40P01', 'deadlock detected')" << "40P01"
                              << "其他用户正在修改相同的数据，请稍后重试" << "deadlock";
    QTest::newRow("serialization") << "select pTestRaise('40001', 'could not serialize access')" << "40001"
                                   << "其他用户正在修改相同的数据，请稍后重试" << "serialize";
    QTest::newRow("our own duplicate") << "select pTestRaise('23505', '单位名称重复，请重新输入')" << "23505"
                                       << "单位名称重复，请重新输入" << "";
    QTest::newRow("our own rule naming a value")
        << "select pTestRaise('23514', '\"P01\" 子类的代码必须继承父类的代码')" << "23514"
        << "\"P01\" 子类的代码必须继承父类的代码" << "";
    // libpq would cut the text at the NUL: refused before anything is sent
    QTest::newRow("text with a NUL") << QStringLiteral("insert into tRefuse (id, name) values (10, 'a") + QChar(0) +
                                            QStringLiteral("b')")
                                     << "22021" << "文字中含有空字符，不能保存" << "";
    QTest::newRow("a programming error stays") << "select nosuchcolumn from tRefuse" << "42703"
                                               << "column \"nosuchcolumn\" does not exist" << "";
}

void TestDatabaseLayer::refusalsReadInChinese() {
    QFETCH(QString, sql);
    QFETCH(QString, code);
    QFETCH(QString, message);
    QFETCH(QString, said);
    Connection& c = db_->connection();
    // Every refused statement runs inside this transaction, so the rollback below restores tRefuse
    // whatever the statement did.
    Transaction t(c);  // the timeout is set for this transaction only
    try {
        c.exec(sql);
        QFAIL("not refused");
    } catch (const DbError& e) {
        QCOMPARE(e.sqlState(), code);
        QCOMPARE(e.message(), message);
        QCOMPARE(e.text(), "\n\r" + message + " (错误码:" + code + ")");
        // databaseText() keeps the server's original wording, which the translated message()
        // hides. An empty "said" skips this check.
        if (!said.isEmpty()) QVERIFY2(e.databaseText().contains(said), qPrintable(e.databaseText()));
    }
    t.rollback();
    // Only the two rows inserted in initTestCase remain after any refusal.
    QCOMPARE(count("tRefuse"), 2);
}

namespace {

// A second connection to the test database whose server session can be ended from outside.
struct Breakable {
    Connection c;
    int reopened = 0;
    explicit Breakable(const QString& database) {
        c.setParams(test::clusterParams());
        c.setDatabase(database);
        // The hook counts successful reopens and runs its own statement on the reopened
        // connection. The tests read application_name afterwards to see that it ran.
        c.setReopenHook([this](Connection& self) {
            ++reopened;
            self.exec("set application_name = 'reopened'");  // the hook may use the connection
        });
        c.open();
    }
    void endSession(Connection& other) {
        // The backend pid is read through c before the admin connection ends that session. The
        // wait gives the server time to close it before c is used again.
        other.exec("select pg_terminate_backend(:pid)", {{"pid", c.scalar("select pg_backend_pid()")}});
        QTest::qWait(200);
    }
};

}  // namespace

// The server ending a session (a restart, an administrator) costs a clerk nothing
// outside a transaction: the statement runs on a new session. Inside one, the work is
// gone and the failure says so in Chinese; the next action opens the link again.
void TestDatabaseLayer::lostConnectionReopens() {
    Connection& admin = db_->connection();
    {
        Breakable b(db_->name());
        b.endSession(admin);
        // The lost session is replaced on the next statement without an error, and the hook ran
        // exactly once.
        QCOMPARE(b.c.scalar("select current_setting('application_name')").toString(), QStringLiteral("reopened"));
        QCOMPARE(b.reopened, 1);
        // DateStyle is set again on the new session, so date formatting does not change after a
        // reopen.
        QCOMPARE(b.c.scalar("select current_setting('DateStyle')").toString(), QStringLiteral("ISO, YMD"));
    }
    {
        Breakable b(db_->name());
        b.c.begin();
        b.c.exec("insert into tt values (900, 'in a lost transaction')");
        b.endSession(admin);
        try {
            b.c.exec("insert into tt values (901, 'after')");
            QFAIL("a statement of a lost transaction succeeded");
        } catch (const DbError& e) {
            QCOMPARE(e.message(), QStringLiteral("与数据库的连接已中断，请重试"));
            QVERIFY2(e.text().startsWith(QStringLiteral("\n\r与数据库的连接已中断，请重试 (错误码:")), qPrintable(e.text()));
        }
        // After the failure, the connection no longer reports a transaction, yet rollback() below
        // is still accepted.
        QVERIFY(!b.c.inTransaction());
        b.c.rollback();  // what a window's transaction guard does next
        // Neither 900 nor 901 was kept, and only one reopen happened in all.
        QCOMPARE(b.c.scalar("select count(*) from tt where id in (900, 901)").toInt(), 0);
        QCOMPARE(b.reopened, 1);
        b.c.begin();  // the next action runs as usual
        b.c.exec("insert into tt values (902, 'next')");
        b.c.commit();
        QCOMPARE(count("tt where id = 902"), 1);
    }
    {
        // the database refuses sessions for a while: each action fails until it takes them again
        Breakable b(db_->name());
        // Refusing new sessions makes every reopen attempt fail, so each statement reports the
        // lost-connection message while isLost() stays true.
        test::clusterExec("alter database " + db_->name() + " allow_connections false");
        b.endSession(admin);
        for (int i = 0; i < 2; ++i) {
            try {
                b.c.exec("select 1");
                QFAIL("a refused session answered");
            } catch (const DbError& e) {
                QCOMPARE(e.message(), QStringLiteral("与数据库的连接已中断，请重试"));
                QVERIFY(!e.databaseText().isEmpty());
            }
            QVERIFY(b.c.isLost());
        }
        test::clusterExec("alter database " + db_->name() + " allow_connections true");
        QCOMPARE(b.c.scalar("select 7").toInt(), 7);
        // Failed attempts did not run the hook. Only the reopen that succeeded after connections
        // were allowed again counted.
        QCOMPARE(b.reopened, 1);
        QVERIFY(!b.c.isLost());
    }
}

void TestDatabaseLayer::procedureCall() {
    Connection& c = db_->connection();
    ProcCall out(c, "pTestOut");
    // Parameter names start with "@" and are matched regardless of case, as "@label" and the
    // column names "FNAME" and "fID" show. @Prefix is left unset, so it is null, coalesce yields
    // '-', and 7 * 10 gives "-70".
    out.param("@RETURN_VALUE", QMetaType::Int, ProcCall::ReturnValue)
        .param("@BillType", QMetaType::Int, ProcCall::In, 7)
        .param("@Prefix", QMetaType::QString)  // null
        .param("@NewID", QMetaType::Int, ProcCall::Out)
        .param("@Label", QMetaType::QString, ProcCall::Out);
    out.exec();
    QCOMPARE(out.value("@NewID").toInt(), 70);
    QCOMPARE(out.value("@label").toString(), QStringLiteral("-70"));
    // Values persist between calls, so a second exec with only @Prefix changed gives "NO70".
    out.setValue("@Prefix", "NO");
    out.exec();
    QCOMPARE(out.value("@Label").toString(), QStringLiteral("NO70"));

    ProcCall rows(c, "pTestRows");
    rows.param("@n", QMetaType::Int, ProcCall::In, 3);
    rows.exec();
    // A function returning a table fills result(). An unknown column name gives an invalid
    // QVariant rather than an error.
    QCOMPARE(rows.result().rowCount(), 3);
    QCOMPARE(rows.result().value(2, "FNAME").toString(), QStringLiteral("row3"));
    QCOMPARE(rows.result().value(0, "fID").toInt(), 1);
    QVERIFY(!rows.result().value(0, "nope").isValid());

    ProcCall scalar(c, "pTestScalar");
    scalar.param("@RETURN_VALUE", QMetaType::Int, ProcCall::ReturnValue).param("@DBName", QMetaType::QString);
    scalar.setValue("@DBName", "taken");
    scalar.exec();
    // The ReturnValue parameter receives the function's scalar result: 1 for 'taken', 0 for
    // anything else.
    QCOMPARE(scalar.returnValue().toInt(), 1);
    scalar.setValue("@DBName", "free");
    scalar.exec();
    QCOMPARE(scalar.returnValue().toInt(), 0);

    ProcCall fail(c, "pTestFail");
    QVERIFY_THROWS_EXCEPTION(DbError, fail.exec());
}

void TestDatabaseLayer::quoting_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << "abc";
    // The rows include quotes, an injection attempt, backslashes, LIKE wildcards and CJK text, and
    // each must round-trip unchanged through sqlQuote.
    QTest::newRow("quote") << "O'Brien''";
    QTest::newRow("injection") << "x' or '1'='1'; drop table tt; --";
    QTest::newRow("backslash") << "C:\\data\\'";
    QTest::newRow("percent and underscore") << "50%_off";
    QTest::newRow("chinese") << "上海'纺织";
}

void TestDatabaseLayer::quoting() {
    QFETCH(QString, text);
    Connection& c = db_->connection();
    QCOMPARE(c.scalar("select " + sqlQuote(text)).toString(), text);
    // LIKE on the literal matches the text itself and nothing that merely fits the wildcards
    QCOMPARE(c.scalar("select " + sqlQuote(text) + " like " + sqlQuote(sqlLikeLiteral(text))).toBool(), true);
    QCOMPARE(c.scalar("select " + sqlQuote(text + "x") + " like " + sqlQuote(sqlLikeLiteral(text))).toBool(), false);
    QCOMPARE(c.scalar("select count(*) from tt").toInt() >= 0, true);  // the table survived
}

void TestDatabaseLayer::sessionLogFollowsState() {
    Connection& c = db_->connection();
    // tState and tLog are cleared so the order and counts below depend only on this test.
    c.exec("delete from tState");
    c.exec("delete from tLog");
    const int a = c.scalar("insert into tState(lIp, lUser, lPort, lIntime) values ('10.0.0.1', 'PC1', 5000, "
                           "'2026-12-01 08:00:00') returning lID")
                      .toInt();
    c.exec("insert into tState(lIp, lUser, lPort, lIntime) values ('10.0.0.2', 'PC2', 5001, '2026-12-01 09:00:00')");
    // Updating a tState row copies its account and operator names into the matching tLog row.
    c.exec("update tState set lAccountName = '演示', lOperateName = '张三' where lID = :id", {{"id", a}});
    // Deleting a tState row sets lOuttime on its tLog row.
    c.exec("delete from tState where lID = :id", {{"id", a}});
    // Ordered by lIntime, the first row belongs to the PC1 session and the second to the PC2
    // session.
    QSqlQuery q = c.exec("select lIntime, lOuttime, lAccountName, lOperateName, lUser, lIp, lPort from tLog order by lIntime");
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toDateTime(), QDateTime(QDate(2026, 12, 1), QTime(8, 0)));
    QVERIFY(!q.value(1).isNull());
    QCOMPARE(q.value(2).toString(), QStringLiteral("演示"));
    QCOMPARE(q.value(3).toString(), QStringLiteral("张三"));
    QCOMPARE(q.value(4).toString(), QStringLiteral("PC1"));
    QCOMPARE(q.value(6).toInt(), 5000);
    QVERIFY(q.next());
    QVERIFY(q.value(1).isNull());  // still connected
    // the start-up wipe closes every open session
    c.exec("delete from tState");
    // Both sessions now have an lOuttime, and no tLog rows were removed.
    QCOMPARE(c.scalar("select count(*) from tLog where lOuttime is null").toInt(), 0);
    QCOMPARE(count("tLog"), 2);
}

QTEST_GUILESS_MAIN(TestDatabaseLayer)
#include "tst_database.moc"
