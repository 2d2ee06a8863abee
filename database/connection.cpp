#include "database/connection.h"

#include <QAtomicInt>
#include <QSqlRecord>
#include <QStringList>

namespace tessor {

DbError::DbError(QString message, QString sqlState) : message_(std::move(message)), sqlState_(std::move(sqlState)) {
    what_ = (message_ + (sqlState_.isEmpty() ? QString() : QStringLiteral(" (") + sqlState_ + u')')).toUtf8();
}

DbError DbError::from(const QSqlError& error) {
    QString text = cleanDbMessage(error.databaseText());
    if (text.isEmpty()) text = error.driverText();
    if (text.isEmpty()) text = error.text();
    return DbError(text, error.nativeErrorCode());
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

void Connection::open() {
    QSqlDatabase d = db();
    if (d.isOpen()) d.close();
    inTransaction_ = false;
    savepointDepth_ = 0;
    d.setHostName(params_.host);
    d.setPort(params_.port);
    d.setUserName(params_.user);
    d.setPassword(params_.password);
    d.setDatabaseName(database_.trimmed().toLower());
    d.setConnectOptions(QStringLiteral("connect_timeout=10;application_name=tessor"));
    if (!d.open()) {
        const QSqlError e = d.lastError();
        QString text = cleanDbMessage(e.databaseText());
        if (text.isEmpty()) text = e.text();
        throw DbError(text, e.nativeErrorCode());
    }
    raw(QStringLiteral("set datestyle = 'ISO, YMD'"));
}

void Connection::close() {
    QSqlDatabase d = db();
    if (d.isOpen()) d.close();
    inTransaction_ = false;
    savepointDepth_ = 0;
}

void Connection::raw(const QString& sql) {
    QSqlQuery q(db());
    if (!q.exec(sql)) throw DbError::from(q.lastError());
}

void Connection::begin() {
    raw(QStringLiteral("begin"));
    inTransaction_ = true;
    savepointDepth_ = 0;
}

void Connection::commit() {
    try {
        raw(QStringLiteral("commit"));
    } catch (...) {
        inTransaction_ = false;
        savepointDepth_ = 0;
        throw;
    }
    inTransaction_ = false;
    savepointDepth_ = 0;
}

void Connection::rollback() {
    if (isOpen()) {
        QSqlQuery q(db());
        q.exec(QStringLiteral("rollback"));
    }
    inTransaction_ = false;
    savepointDepth_ = 0;
}

template <typename Bind>
QSqlQuery Connection::run(const QString& sql, bool prepared, Bind bind) {
    const bool wrap = inTransaction_ && savepointDepth_ == 0;
    if (wrap) raw(QStringLiteral("savepoint tessor_stmt"));
    QSqlQuery q(db());
    bool ok;
    if (prepared) {
        ok = q.prepare(sql);
        if (ok) {
            bind(q);
            ok = q.exec();
        }
    } else {
        ok = q.exec(sql);
    }
    if (!ok) {
        DbError error = DbError::from(q.lastError());
        if (wrap) {
            QSqlQuery r(db());
            r.exec(QStringLiteral("rollback to savepoint tessor_stmt"));
            r.exec(QStringLiteral("release savepoint tessor_stmt"));
        }
        throw error;
    }
    if (wrap) raw(QStringLiteral("release savepoint tessor_stmt"));
    return q;
}

QSqlQuery Connection::exec(const QString& sql, const QVariantMap& params) {
    if (!isOpen()) throw DbError(QStringLiteral("数据库连接未打开"));
    return run(sql, !params.isEmpty(), [&](QSqlQuery& q) {
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            q.bindValue(it.key().startsWith(u':') ? it.key() : u':' + it.key(), it.value());
    });
}

QSqlQuery Connection::execPositional(const QString& sql, const QVariantList& params) {
    if (!isOpen()) throw DbError(QStringLiteral("数据库连接未打开"));
    return run(sql, !params.isEmpty(), [&](QSqlQuery& q) {
        for (qsizetype i = 0; i < params.size(); ++i) q.bindValue(int(i), params[i]);
    });
}

QVariant Connection::scalar(const QString& sql, const QVariantMap& params) {
    QSqlQuery q = exec(sql, params);
    return q.next() ? q.value(0) : QVariant();
}

Savepoint::Savepoint(Connection& connection) : c_(connection) {
    if (c_.inTransaction()) {
        name_ = QStringLiteral("tessor_sp%1").arg(++c_.savepointSerial_);
        c_.raw(QStringLiteral("savepoint ") + name_);
        ++c_.savepointDepth_;
    } else {
        c_.begin();
    }
}

Savepoint::~Savepoint() {
    if (!done_) rollback();
}

void Savepoint::commit() {
    if (done_) return;
    done_ = true;
    if (name_.isEmpty()) {
        c_.commit();
        return;
    }
    --c_.savepointDepth_;
    try {
        c_.raw(QStringLiteral("release savepoint ") + name_);
    } catch (...) {
        QSqlQuery r(c_.db());
        r.exec(QStringLiteral("rollback to savepoint ") + name_);
        throw;
    }
}

void Savepoint::rollback() {
    if (done_) return;
    done_ = true;
    if (name_.isEmpty()) {
        c_.rollback();
        return;
    }
    --c_.savepointDepth_;
    QSqlQuery r(c_.db());
    r.exec(QStringLiteral("rollback to savepoint ") + name_);
    r.exec(QStringLiteral("release savepoint ") + name_);
}

}  // namespace tessor
