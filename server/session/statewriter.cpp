#include "server/session/statewriter.h"

#include <memory>

#include "database/connection.h"

namespace tessor::server {

class StateWriter::Worker : public QObject {
public:
    Worker(const ConnectionParams& params, const QString& database) : params_(params), database_(database) {}

    // Runs on the writer's thread, as everything here. Opening costs a password
    // exchange: done before the first clients, not in the middle of a burst of them.
    void open() {
        try {
            if (!db_) {
                db_ = std::make_unique<Connection>();  // made on this thread, used only here
                db_->setParams(params_);
                db_->setDatabase(database_);
            }
            if (!db_->isOpen()) db_->open();
        } catch (const DbError& e) {
            qWarning("tState writer: %s", e.what());
        }
    }

    // A failed batch is lost, as a single write would be, with a warning; the
    // connection is opened again for the next one.
    void write(const StateChanges& changes) {
        try {
            open();
            writeBatch(changes);
        } catch (const DbError& e) {
            qWarning("tState not written: %s", e.what());
            if (db_) db_->close();
        }
    }
    void finish() { db_.reset(); }

private:
    void writeBatch(const StateChanges& c) {
        Connection& db = *db_;
        auto lit = [&db](const QVariant& v) { return db.literal(v); };
        Transaction t(db);
        if (!c.inserts.isEmpty()) {
            QStringList values;
            for (const StateRow& r : c.inserts)
                values << u'(' + lit(r.id) + u',' + lit(r.ip) + u',' + lit(r.user) + u',' + lit(r.port) + u',' +
                              lit(r.inTime) + u',' + lit(r.operateName) + u',' + lit(r.accountName) + u')';
            db.exec(QStringLiteral("insert into tState(lID, lIp, lUser, lPort, lIntime, lOperateName, lAccountName) "
                                   "values ") + values.join(u','));
        }
        if (!c.updates.isEmpty()) {
            QStringList values;
            for (const StateRow& r : c.updates)
                values << u'(' + lit(r.id) + u',' + lit(r.operateName) + u',' + lit(r.accountName) + u')';
            db.exec(QStringLiteral("update tState t set lOperateName = v.o, lAccountName = v.a from (values ") +
                    values.join(u',') + QStringLiteral(") v(id, o, a) where t.lID = v.id"));
        }
        if (!c.deletes.isEmpty()) {
            QStringList ids;
            for (int id : c.deletes) ids << QString::number(id);
            db.exec(QStringLiteral("delete from tState where lID in (") + ids.join(u',') + u')');
        }
        t.commit();
    }

    ConnectionParams params_;
    QString database_;
    std::unique_ptr<Connection> db_;
};

StateWriter::StateWriter(const ConnectionParams& params, const QString& database)
    : worker_(new Worker(params, database)) {
    worker_->moveToThread(&thread_);
    connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_.start();
    QMetaObject::invokeMethod(worker_, [w = worker_] { w->open(); }, Qt::QueuedConnection);
}

StateWriter::~StateWriter() {
    QMetaObject::invokeMethod(worker_, [w = worker_] { w->finish(); }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
}

void StateWriter::post(const StateChanges& changes) {
    if (changes.isEmpty()) return;
    unwritten_.ref();
    QMetaObject::invokeMethod(
        worker_,
        [this, changes] {
            worker_->write(changes);
            unwritten_.deref();
        },
        Qt::QueuedConnection);
}

void StateWriter::sync() {
    QMetaObject::invokeMethod(worker_, [] {}, Qt::BlockingQueuedConnection);
}

}  // namespace tessor::server
