#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <exception>
#include <functional>

#include "database/connstring.h"

namespace tessor {

// A database failure. message() is the first error's text without PostgreSQL's
// "ERROR:" prefix and context lines; sqlState() its SQLSTATE code. A refusal a clerk can
// meet (see clerkMessage) reads as a sentence in Chinese; databaseText() keeps what
// PostgreSQL said.
class DbError : public std::exception {
public:
    explicit DbError(QString message, QString sqlState = {});
    static DbError from(const QSqlError& error);

    const QString& message() const { return message_; }
    const QString& sqlState() const { return sqlState_; }
    const QString& databaseText() const { return databaseText_.isEmpty() ? message_ : databaseText_; }
    // The text windows append to their fixed failure texts (see dbErrorText).
    QString text() const;
    const char* what() const noexcept override { return what_.constData(); }

private:
    QString message_;
    QString sqlState_;
    QString databaseText_;
    QByteArray what_;
};

// The sentence a clerk reads for a refusal of PostgreSQL's own (a value out of range, a
// text too long, a duplicate, a missing or used reference, an empty required value, a
// broken rule, a conflict with another user, a timeout, a lost connection); `message`
// itself for other codes and for the messages our own functions raise in Chinese.
QString clerkMessage(const QString& sqlState, const QString& message);

// Line feed, carriage return, the message, " (错误码:", the code, ")".
QString dbErrorText(const QString& message, const QString& sqlState);
QString dbErrorText(const DbError& error);
// The first line of a PostgreSQL error text without its severity prefix.
QString cleanDbMessage(const QString& databaseText);

// One PostgreSQL connection. Database names are folded to lower case, as PostgreSQL
// folds the unquoted names that created them.
//
// Inside a transaction every statement runs under a savepoint of its own: PostgreSQL
// aborts the whole transaction on any error, and the windows expect a failed statement
// to leave the earlier work of the transaction intact.
class Connection {
public:
    explicit Connection(const QString& name = {});
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void setParams(const ConnectionParams& params);
    const ConnectionParams& params() const { return params_; }
    void setDatabase(const QString& database);
    QString database() const { return database_; }
    // A statement running longer than this is cancelled with an error (0: no limit).
    // Takes effect at the next open().
    void setCommandTimeout(int seconds) { commandTimeout_ = seconds; }

    void open();  // throws DbError
    void close();
    bool isOpen() const;
    // The link broke (the server restarted, the network failed): the next statement
    // outside a transaction opens the connection again first.
    bool isLost() const { return lost_; }
    // Runs after the connection opened itself again, before the statement that needed
    // it (a session binds its user again; a window tells the clerk).
    void setReopenHook(std::function<void(Connection&)> hook) { reopenHook_ = std::move(hook); }
    QSqlDatabase db() const;
    const QString& name() const { return name_; }

    bool inTransaction() const { return inTransaction_; }
    // Costs no round trip: "begin" goes out with the transaction's first statement.
    void begin();
    void commit();
    void rollback();  // never throws; the transaction is over afterwards

    // Runs one statement with :name placeholders bound from `params` (keys with or
    // without the colon, any case). A placeholder without a value throws, as does
    // any failure. Several statements separated by ';' are allowed.
    QSqlQuery exec(const QString& sql, const QVariantMap& params = {});
    // The same with ? placeholders.
    QSqlQuery execPositional(const QString& sql, const QVariantList& params);
    // First column of the first row, or a null QVariant when there is no row.
    QVariant scalar(const QString& sql, const QVariantMap& params = {});

    // The SQL literal of a value, escaped by the driver (bool as 0/1, null as NULL).
    QString literal(const QVariant& value) const;
    QString bind(const QString& sql, const QVariantMap& params) const;
    QString bindPositional(const QString& sql, const QVariantList& params) const;
    // Statements sent to the server by every connection of this program so far (each one
    // round trip; the driver's own set-up at open is not counted). For benchmarks.
    static quint64 roundTrips();

    // The statements of a text, split at the semicolons that end them.
    static QStringList splitStatements(const QString& sql);
    // The :name placeholders of a statement, in order of first use.
    static QStringList placeholderNames(const QString& sql);

private:
    friend class Savepoint;
    QSqlQuery run(const QString& sql);
    QSqlQuery runOnce(const QString& sql);
    void raw(const QString& sql);  // no savepoint, throws
    // Runs `work` over a link that may have broken since the last statement: reopens a
    // lost link first when no transaction needs the old one, and runs `work` once more
    // when the server had ended the session before it (so it never ran).
    template <typename Work>
    auto overLink(Work work) -> decltype(work());
    void reopenIfLost();
    bool beginPending() const;  // a transaction nothing was sent for
    bool send(QSqlQuery& q, const QStringList& control, const QString& statement, int* controlDone);
    void endTransaction();

    QString name_;
    ConnectionParams params_;
    QString database_;
    int commandTimeout_ = 0;
    bool lost_ = false;
    std::function<void(Connection&)> reopenHook_;
    bool inTransaction_ = false;
    // Transaction control not sent yet: it goes out in front of the next statement
    // ("begin", "savepoint …", "release savepoint …", "rollback to savepoint …").
    QStringList pending_;
    bool statementSavepoint_ = false;  // tessor_stmt is held (released by the next one)
    int savepointDepth_ = 0;
    int savepointSerial_ = 0;
};

// Work that commits or rolls back as one: a savepoint inside an open transaction,
// otherwise a transaction of its own. Rolled back unless commit() is called.
class Savepoint {
public:
    explicit Savepoint(Connection& connection);
    ~Savepoint();
    Savepoint(const Savepoint&) = delete;
    Savepoint& operator=(const Savepoint&) = delete;

    void commit();  // throws DbError
    void rollback();

private:
    bool unsent();
    Connection& c_;
    QString name_;  // empty for a transaction of its own
    bool done_ = false;
};

using Transaction = Savepoint;

}  // namespace tessor
