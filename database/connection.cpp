#include "database/connection.h"

#include <QAtomicInt>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlRecord>
#include <QTimeZone>
#include <QStringList>

#include <atomic>
#include <utility>

namespace tessor {

DbError::DbError(QString message, QString sqlState) : message_(std::move(message)), sqlState_(std::move(sqlState)) {
    what_ = (message_ + (sqlState_.isEmpty() ? QString() : QStringLiteral(" (") + sqlState_ + u')')).toUtf8();
}

DbError DbError::from(const QSqlError& error) {
    QString text = cleanDbMessage(error.databaseText());
    if (text.isEmpty()) text = error.driverText();
    if (text.isEmpty()) text = error.text();
    DbError e(clerkMessage(error.nativeErrorCode(), text), error.nativeErrorCode());
    if (e.message_ != text) e.databaseText_ = text;
    return e;
}

namespace {

// Our functions raise their refusals in Chinese; PostgreSQL's own texts are English
// words, with names and values in double quotes.
bool ownMessage(const QString& message) {
    bool quoted = false;
    for (QChar c : message) {
        if (c == u'"') quoted = !quoted;
        else if (!quoted && c.unicode() >= 0x2E80) return true;
    }
    return false;
}

bool linkState(const QString& s) {
    return s.startsWith(QLatin1String("08")) || s == QLatin1String("57P01") || s == QLatin1String("57P02") ||
           s == QLatin1String("57P03");
}
// The server ended the session (shutdown, restart, terminated backend): whatever is
// sent afterwards never runs, so it can be sent again on a new session.
bool endedByServer(const QString& s) {
    return s == QLatin1String("57P01") || s == QLatin1String("57P02") || s == QLatin1String("57P03");
}

DbError linkError(const QString& text) {
    return DbError::from(QSqlError(text, text, QSqlError::ConnectionError, QStringLiteral("08006")));
}

}  // namespace

QString clerkMessage(const QString& sqlState, const QString& message) {
    if (sqlState.size() != 5 || ownMessage(message)) return message;
    const QString s = sqlState.toUpper();
    if (s == QLatin1String("22003")) return QStringLiteral("数值超出了允许的范围");
    if (s == QLatin1String("22001")) return QStringLiteral("文字超出了允许的长度");
    if (s == QLatin1String("23505")) return QStringLiteral("与已有的记录重复");
    if (s == QLatin1String("23503")) {
        // "update or delete on table …": other records still refer to this one
        if (message.startsWith(QLatin1String("update or delete"), Qt::CaseInsensitive))
            return QStringLiteral("该记录已被其他资料引用，不能删除或修改");
        return QStringLiteral("引用的资料不存在，可能已被其他用户删除");
    }
    if (s == QLatin1String("23502")) return QStringLiteral("有必须填写的内容为空");
    if (s == QLatin1String("23514")) return QStringLiteral("数据不符合规定的条件");
    if (s == QLatin1String("40001") || s == QLatin1String("40P01"))
        return QStringLiteral("其他用户正在修改相同的数据，请稍后重试");
    if (s == QLatin1String("57014")) return QStringLiteral("操作超时，已被取消，请稍后重试");
    if (linkState(s)) return QStringLiteral("与数据库的连接已中断，请重试");
    return message;
}

QString DbError::text() const { return dbErrorText(message_, sqlState_); }

QString dbErrorText(const QString& message, const QString& sqlState) {
    return QStringLiteral("\n\r") + message + QStringLiteral(" (错误码:") + sqlState + QStringLiteral(")");
}

QString dbErrorText(const DbError& error) { return error.text(); }

QString cleanDbMessage(const QString& databaseText) {
    QString line = databaseText.section(u'\n', 0, 0).trimmed();
    static const char* const prefixes[] = {"ERROR:", "FATAL:", "PANIC:"};
    for (const char* p : prefixes) {
        if (line.startsWith(QLatin1String(p))) {
            line = line.mid(qsizetype(strlen(p))).trimmed();
            break;
        }
    }
    return line;
}

namespace {
std::atomic<quint64> sent{0};
bool sendOne(QSqlQuery& q, const QString& sql) {
    sent.fetch_add(1, std::memory_order_relaxed);
    return q.exec(sql);
}
QString uniqueName() {
    static QAtomicInt serial;
    return QStringLiteral("tessor_conn_%1").arg(serial.fetchAndAddRelaxed(1));
}
}  // namespace


Connection::Connection(const QString& name) : name_(name.isEmpty() ? uniqueName() : name) {
    QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name_);
}

Connection::~Connection() {
    close();
    QSqlDatabase::removeDatabase(name_);
}

void Connection::setParams(const ConnectionParams& params) { params_ = params; }

void Connection::setDatabase(const QString& database) { database_ = database; }

QSqlDatabase Connection::db() const { return QSqlDatabase::database(name_, false); }

bool Connection::isOpen() const { return db().isOpen(); }

void Connection::reopenIfLost() {
    if (!lost_ || inTransaction_) return;
    try {
        open();
    } catch (const DbError& e) {
        lost_ = true;
        throw linkError(e.databaseText());
    }
    if (reopenHook_) reopenHook_(*this);
}

template <typename Work>
auto Connection::overLink(Work work) -> decltype(work()) {
    reopenIfLost();
    // a transaction nothing was sent for can start again on a new session
    const bool fresh = beginPending();
    const QStringList pending = pending_;
    const int depth = savepointDepth_;
    const bool transaction = inTransaction_ && !fresh;
    try {
        return work();
    } catch (const DbError& e) {
        const bool broke = linkState(e.sqlState()) || !db().isOpen();
        if (!broke) throw;
        lost_ = true;
        endTransaction();
        QSqlDatabase d = db();
        if (d.isOpen()) d.close();
        // inside a transaction the earlier statements are gone with the session; and a
        // link that failed on its own may have run the statement: neither is repeated
        if (transaction || !endedByServer(e.sqlState())) {
            if (linkState(e.sqlState())) throw;
            throw linkError(e.databaseText());
        }
    }
    reopenIfLost();
    inTransaction_ = fresh;
    pending_ = fresh ? pending : QStringList();
    savepointDepth_ = fresh ? depth : 0;
    return work();
}

void Connection::open() {
    QSqlDatabase d = db();
    if (d.isOpen()) d.close();
    lost_ = false;
    endTransaction();
    d.setHostName(params_.host);
    d.setPort(params_.port);
    d.setUserName(params_.user);
    d.setPassword(params_.password);
    d.setDatabaseName(database_.trimmed().toLower());
    QString options = QStringLiteral("connect_timeout=10;application_name=tessor");
    // set at connection start-up, without a round trip of its own
    if (commandTimeout_ > 0)
        options += QStringLiteral(";options='-c statement_timeout=%1'").arg(qint64(commandTimeout_) * 1000);
    d.setConnectOptions(options);
    if (!d.open()) {
        const QSqlError e = d.lastError();
        QString text = cleanDbMessage(e.databaseText());
        if (text.isEmpty()) text = e.text();
        throw DbError(clerkMessage(e.nativeErrorCode(), text), e.nativeErrorCode());
    }
    // one round trip; timestamps are wall-clock times of this machine
    QString settings = QStringLiteral("set datestyle = 'ISO, YMD'");
    const QByteArray zone = QTimeZone::systemTimeZoneId();
    if (!zone.isEmpty()) settings += QStringLiteral("; set timezone = ") + literal(QString::fromUtf8(zone));
    raw(settings);
}

void Connection::close() {
    QSqlDatabase d = db();
    if (d.isOpen()) d.close();
    lost_ = false;
    endTransaction();
}

bool Connection::beginPending() const { return !pending_.isEmpty() && pending_.first() == QLatin1String("begin"); }

void Connection::raw(const QString& sql) {
    overLink([&] {
        QSqlQuery q(db());
        int done = 0;
        if (!send(q, std::exchange(pending_, {}), sql, &done)) throw DbError::from(q.lastError());
    });
}

void Connection::begin() {
    reopenIfLost();
    endTransaction();
    inTransaction_ = true;
    pending_ = {QStringLiteral("begin")};
}

void Connection::endTransaction() {
    inTransaction_ = statementSavepoint_ = false;
    pending_.clear();
    savepointDepth_ = 0;
}

void Connection::commit() {
    if (beginPending()) return endTransaction();  // nothing was sent
    try {
        raw(QStringLiteral("commit"));
    } catch (...) {
        endTransaction();
        throw;
    }
    endTransaction();
}

void Connection::rollback() {
    if (isOpen() && !beginPending()) {
        QSqlQuery q(db());
        sendOne(q, QStringLiteral("rollback"));
    }
    endTransaction();
}

namespace {

bool identStart(QChar c) { return c.isLetter() || c == u'_'; }
bool identChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

enum class Mark { Named, Positional, Semicolon };

// Calls `found(start, length, name)` for each :name, each ?, or each ; (by `mark`)
// outside literals, quoted names, comments and dollar-quoted bodies; "::" casts are no
// placeholders.
template <typename F>
void scan(const QString& sql, Mark mark, F found) {
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (c == u'\'') {
            // E'..' strings let a backslash escape the quote
            const bool escapes = i > 0 && (sql[i - 1] == u'E' || sql[i - 1] == u'e') &&
                                 (i < 2 || !identChar(sql[i - 2]));
            for (++i; i < n; ++i) {
                if (escapes && sql[i] == u'\\') {
                    ++i;
                } else if (sql[i] == u'\'') {
                    if (i + 1 < n && sql[i + 1] == u'\'') {
                        ++i;
                    } else {
                        break;
                    }
                }
            }
            ++i;
        } else if (c == u'"') {
            const qsizetype close = sql.indexOf(u'"', i + 1);
            i = close < 0 ? n : close + 1;
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            const qsizetype eol = sql.indexOf(u'\n', i);
            i = eol < 0 ? n : eol + 1;
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            int depth = 1;
            for (i += 2; i < n && depth > 0; ++i) {
                if (sql[i] == u'/' && i + 1 < n && sql[i + 1] == u'*') {
                    ++depth;
                    ++i;
                } else if (sql[i] == u'*' && i + 1 < n && sql[i + 1] == u'/') {
                    --depth;
                    ++i;
                }
            }
        } else if (c == u'$' && (i == 0 || !identChar(sql[i - 1]))) {
            qsizetype j = i + 1;
            while (j < n && identChar(sql[j]) && !sql[j].isDigit()) ++j;
            if (j < n && sql[j] == u'$') {
                const QString tag = sql.mid(i, j - i + 1);
                const qsizetype close = sql.indexOf(tag, j + 1);
                i = close < 0 ? n : close + tag.size();
            } else {
                i = j;
            }
        } else if (mark == Mark::Named && c == u':' && i + 1 < n && identStart(sql[i + 1]) &&
                   (i == 0 || sql[i - 1] != u':')) {
            qsizetype j = i + 1;
            while (j < n && identChar(sql[j])) ++j;
            found(i, j - i, sql.mid(i + 1, j - i - 1));
            i = j;
        } else if ((mark == Mark::Positional && c == u'?') || (mark == Mark::Semicolon && c == u';')) {
            found(i, 1, QString());
            ++i;
        } else {
            ++i;
        }
    }
}

}  // namespace

QString Connection::literal(const QVariant& value) const {
    switch (value.typeId()) {
        // integers need none of the driver's formatting, and every row written has its keys
        case QMetaType::Int: case QMetaType::LongLong: case QMetaType::UInt: case QMetaType::ULongLong:
            if (!value.isNull()) return value.toString();
            break;
        default: break;
    }
    QVariant v = value;
    // Booleans are smallint 0/1 in our tables.
    if (v.typeId() == QMetaType::Bool && !v.isNull()) v = QVariant(v.toBool() ? 1 : 0);
    QSqlField field(QString(), v.metaType().isValid() ? v.metaType() : QMetaType(QMetaType::QString));
    if (v.isNull() || !v.isValid())
        field.clear();
    else
        field.setValue(v);
    return db().driver()->formatValue(field);
}

QString Connection::bind(const QString& sql, const QVariantMap& params) const {
    QString out;
    out.reserve(sql.size() + 16 * params.size());
    qsizetype done = 0;
    scan(sql, Mark::Named, [&](qsizetype at, qsizetype length, const QString& name) {
        auto it = params.constFind(name);
        if (it == params.cend()) it = params.constFind(u':' + name);
        if (it == params.cend()) {
            for (auto k = params.cbegin(); k != params.cend(); ++k) {
                QString key = k.key();
                if (key.startsWith(u':')) key.remove(0, 1);
                if (key.compare(name, Qt::CaseInsensitive) == 0) {
                    it = k;
                    break;
                }
            }
        }
        if (it == params.cend()) throw DbError(QStringLiteral("参数 :%1 未赋值").arg(name));
        out += QStringView(sql).mid(done, at - done);
        out += literal(it.value());
        done = at + length;
    });
    out += QStringView(sql).mid(done);
    return out;
}

QStringList Connection::placeholderNames(const QString& sql) {
    QStringList names;
    scan(sql, Mark::Named, [&](qsizetype, qsizetype, const QString& name) {
        if (!names.contains(name, Qt::CaseInsensitive)) names << name;
    });
    return names;
}

QStringList Connection::splitStatements(const QString& sql) {
    QStringList statements;
    qsizetype start = 0;
    auto add = [&](qsizetype end) {
        const QString stmt = sql.mid(start, end - start).trimmed();
        if (!stmt.isEmpty()) statements << stmt;
    };
    scan(sql, Mark::Semicolon, [&](qsizetype at, qsizetype, const QString&) {
        add(at);
        start = at + 1;
    });
    add(sql.size());
    return statements;
}

QString Connection::bindPositional(const QString& sql, const QVariantList& params) const {
    QString out;
    qsizetype done = 0;
    qsizetype next = 0;
    scan(sql, Mark::Positional, [&](qsizetype at, qsizetype length, const QString&) {
        if (next >= params.size()) throw DbError(QStringLiteral("参数个数不足"));
        out += QStringView(sql).mid(done, at - done);
        out += literal(params[next++]);
        done = at + length;
    });
    out += QStringView(sql).mid(done);
    return out;
}

// Values are written into the text as literals by the driver's own escaping (what the
// driver does for EXECUTE anyway), so each statement costs one round trip instead of
// PREPARE, EXECUTE and DEALLOCATE.
QSqlQuery Connection::run(const QString& sql) {
    // libpq ends a text at a NUL: the statement would run cut short, or fail obscurely
    if (sql.contains(QChar(0))) throw DbError(QStringLiteral("文字中含有空字符，不能保存"), QStringLiteral("22021"));
    return overLink([&] { return runOnce(sql); });
}

// Inside a transaction a statement runs under the savepoint tessor_stmt, so that its
// failure leaves the earlier work intact. The savepoint goes out in front of the
// statement, and the one before is released there too, so a statement costs one round
// trip. The first statement of a transaction needs none: when it fails, the transaction
// is rolled back and begins again with the next statement.
QSqlQuery Connection::runOnce(const QString& sql) {
    const bool first = beginPending();
    const QStringList before = pending_;
    QStringList control = std::exchange(pending_, {});
    const bool wrap = inTransaction_ && savepointDepth_ == 0 && !first;
    if (wrap) {
        if (statementSavepoint_) control << QStringLiteral("release savepoint tessor_stmt");
        control << QStringLiteral("savepoint tessor_stmt");
    }
    // The driver reports only the first statement's failure, so several statements are
    // sent one by one.
    QSqlQuery q(db());
    QStringList statements = splitStatements(sql);
    if (statements.isEmpty()) statements << sql;
    bool ok = true;
    int controlDone = 0;
    for (qsizetype i = 0; i < statements.size() && ok; ++i) {
        if (i > 0) {
            ok = sendOne(q, statements[i]);
            continue;
        }
        ok = send(q, control, statements[i], &controlDone);
        if (wrap && controlDone == control.size()) statementSavepoint_ = true;
    }
    if (!ok) {
        DbError error = DbError::from(q.lastError());
        if (isOpen() && first) {
            // back to a transaction nothing was sent for
            QSqlQuery r(db());
            sendOne(r, QStringLiteral("rollback"));
            pending_ = before;
        } else if (isOpen() && wrap && statementSavepoint_) {
            QSqlQuery r(db());
            sendOne(r, QStringLiteral("rollback to savepoint tessor_stmt"));
        }
        throw error;
    }
    return q;
}

// Sends the control commands and a statement in one round trip and moves to the
// statement's result. `controlDone` counts the commands that succeeded.
bool Connection::send(QSqlQuery& q, const QStringList& control, const QString& statement, int* controlDone) {
    *controlDone = 0;
    if (control.isEmpty()) return sendOne(q, statement);
    if (!sendOne(q, control.join(QStringLiteral("; ")) + QStringLiteral("; ") + statement)) return false;
    // results: one per command, then the statement's
    for (qsizetype k = 1; k <= control.size(); ++k) {
        *controlDone = int(k);
        if (!q.nextResult()) return false;
    }
    return true;
}

quint64 Connection::roundTrips() { return sent.load(std::memory_order_relaxed); }

QSqlQuery Connection::exec(const QString& sql, const QVariantMap& params) {
    if (!isOpen() && !lost_) throw DbError(QStringLiteral("数据库连接未打开"));
    return run(params.isEmpty() ? sql : bind(sql, params));
}

QSqlQuery Connection::execPositional(const QString& sql, const QVariantList& params) {
    if (!isOpen() && !lost_) throw DbError(QStringLiteral("数据库连接未打开"));
    return run(params.isEmpty() ? sql : bindPositional(sql, params));
}

QVariant Connection::scalar(const QString& sql, const QVariantMap& params) {
    QSqlQuery q = exec(sql, params);
    return q.next() ? q.value(0) : QVariant();
}

// A savepoint costs no round trip of its own: its control goes out in front of the
// next statement, and one that saw no statement is never sent.
Savepoint::Savepoint(Connection& connection) : c_(connection) {
    if (c_.inTransaction()) {
        name_ = QStringLiteral("tessor_sp%1").arg(++c_.savepointSerial_);
        c_.pending_ << QStringLiteral("savepoint ") + name_;
        ++c_.savepointDepth_;
    } else {
        c_.begin();
    }
}

Savepoint::~Savepoint() {
    if (!done_) rollback();
}

// Drops the savepoint's own control while it was never sent (and what came after it).
bool Savepoint::unsent() {
    const qsizetype at = c_.pending_.indexOf(QStringLiteral("savepoint ") + name_);
    if (at < 0) return false;
    c_.pending_.resize(at);
    return true;
}

void Savepoint::commit() {
    if (done_) return;
    done_ = true;
    if (name_.isEmpty()) {
        c_.commit();
        return;
    }
    --c_.savepointDepth_;
    if (!unsent()) c_.pending_ << QStringLiteral("release savepoint ") + name_;
}

void Savepoint::rollback() {
    if (done_) return;
    done_ = true;
    if (name_.isEmpty()) {
        c_.rollback();
        return;
    }
    --c_.savepointDepth_;
    if (unsent() || !c_.inTransaction()) return;
    // what is pending came after the savepoint was sent: undone with it
    c_.pending_ = {QStringLiteral("rollback to savepoint ") + name_, QStringLiteral("release savepoint ") + name_};
}

}  // namespace tessor
