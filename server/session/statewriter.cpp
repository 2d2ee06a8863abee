/*
 * Carries tState batches from the GUI thread to a Worker that lives on the writer's own QThread
 * and owns the database connection. post counts the batch in unwritten_ and queues it; the worker
 * appends it to waiting_, and drain writes from the front, one transaction per batch, lowering the
 * count only when a batch leaves the queue. When the link fails, drain stops, signals linkLost
 * once and arms a single-shot retry timer that calls drain again; the first batch to leave
 * afterwards signals linkRestored. sync and the destructor use blocking queued calls, so they
 * return only after the worker has handled everything queued before them.
 */
#include "server/session/statewriter.h"

#include <QTimer>

#include <memory>

#include "database/connection.h"

namespace tessor::server {

class StateWriter::Worker : public QObject {
public:
    Worker(StateWriter* owner, const ConnectionParams& params, const QString& database)
        : owner_(owner), params_(params), database_(database) {}

    // Runs on the writer's thread, as everything here. Opening costs a password
    // exchange: done before the first clients, not in the middle of a burst of them.
    void open() {
        try {
            if (!db_) {
                db_ = std::make_unique<Connection>();  // made on this thread, used only here
                db_->setParams(params_);
                db_->setDatabase(database_);
            }
            // Opens only a connection that is neither open nor lost; a DbError is logged and
            // swallowed here, so callers check the connection's state themselves afterwards.
            if (!db_->isOpen() && !db_->isLost()) db_->open();
        } catch (const DbError& e) {
            qWarning("tState writer: %s", e.what());
        }
    }

    void write(const StateChanges& changes) {
        waiting_.append(changes);
        drain();
    }

    // Writes the waiting batches in order. A batch the database refuses is dropped with
    // a warning; one it could not be reached for waits, with the later ones, for the
    // next try.
    void drain() {
        while (!waiting_.isEmpty()) {
            try {
                open();
                // open() swallows its error, so a connection that is still closed is turned into a
                // DbError here and takes the retry path below.
                if (!db_->isOpen() && !db_->isLost()) throw DbError(QStringLiteral("数据库连接未打开"), QStringLiteral("08006"));
                writeBatch(waiting_.first());
            } catch (const DbError& e) {
                // A closed or lost connection means the database was not reached: the batch stays
                // at the front with later ones behind it, and drain returns until the timer fires.
                // Any other error is a refusal, which is logged and dropped below.
                if (db_ && (db_->isLost() || !db_->isOpen())) {
                    // down_ makes linkLost fire once per outage, however many retries fail.
                    if (!down_) {
                        down_ = true;
                        // Emitted from the worker thread, so receivers living in the GUI thread
                        // get it through a queued call.
                        Q_EMIT owner_->linkLost(e.databaseText());
                    }
                    if (!retry_) {
                        // Created on first need as a child of the worker, so it lives on the
                        // worker's thread and is deleted with the worker.
                        retry_ = new QTimer(this);
                        retry_->setSingleShot(true);
                        retry_->setInterval(retryInterval);
                        connect(retry_, &QTimer::timeout, this, [this] { drain(); });
                    }
                    // Restarting the single-shot timer gives one retry per failure, retryInterval
                    // (1000 ms) after the latest one.
                    retry_->start();
                    return;
                }
                qWarning("tState not written: %s", e.what());
            }
            // Reached after a success or a refused batch: both remove the batch and lower the
            // count that busy() reads.
            waiting_.removeFirst();
            owner_->unwritten_.deref();
            // After an outage, the first batch to leave the queue reports the link restored,
            // whether it was written or refused, since either needs an open connection.
            if (down_) {
                down_ = false;
                Q_EMIT owner_->linkRestored();
            }
        }
    }
    // Reached through the destructor's blocking call; batches still waiting are only counted in a
    // warning, and the connection is destroyed here on its own thread.
    void finish() {
        if (!waiting_.isEmpty())
            qWarning("tState: %lld changes could not be written before the end", qint64(waiting_.size()));
        db_.reset();
    }

private:
    void writeBatch(const StateChanges& c) {
        Connection& db = *db_;
        auto lit = [&db](const QVariant& v) { return db.literal(v); };
        // All three statements share one transaction, and commit is reached only when every
        // statement has succeeded.
        Transaction t(db);
        if (!c.inserts.isEmpty()) {
            QStringList values;
            for (const StateRow& r : c.inserts)
                values << u'(' + lit(r.id) + u',' + lit(r.ip) + u',' + lit(r.user) + u',' + lit(r.port) + u',' +
                              lit(r.inTime) + u',' + lit(r.operateName) + u',' + lit(r.accountName) + u')';
            // All inserts go in one multi-row statement; a row whose lID already exists only takes
            // the new names, so writing a batch again after a retry does not fail on the key.
            db.exec(QStringLiteral("insert into tState(lID, lIp, lUser, lPort, lIntime, lOperateName, lAccountName) "
                                   "values ") + values.join(u',') +
                    QStringLiteral(" on conflict (lID) do update set lOperateName = excluded.lOperateName, "
                                   "lAccountName = excluded.lAccountName"));
        }
        if (!c.updates.isEmpty()) {
            QStringList values;
            for (const StateRow& r : c.updates)
                values << u'(' + lit(r.id) + u',' + lit(r.operateName) + u',' + lit(r.accountName) + u')';
            // One statement updates every row by joining tState against a VALUES list, e.g. two
            // rows give (id1,o1,a1),(id2,o2,a2) named v(id, o, a).
            db.exec(QStringLiteral("update tState t set lOperateName = v.o, lAccountName = v.a from (values ") +
                    values.join(u',') + QStringLiteral(") v(id, o, a) where t.lID = v.id"));
        }
        // Deletes run last, so a row inserted and removed in the same batch is still inserted
        // first, which keeps the order StateChanges describes.
        if (!c.deletes.isEmpty()) {
            QStringList ids;
            for (int id : c.deletes) ids << QString::number(id);
            db.exec(QStringLiteral("delete from tState where lID in (") + ids.join(u',') + u')');
        }
        t.commit();
    }

    StateWriter* owner_;
    ConnectionParams params_;
    QString database_;
    std::unique_ptr<Connection> db_;
    QList<StateChanges> waiting_;
    QTimer* retry_ = nullptr;
    bool down_ = false;
};
// The worker is moved to thread_ before the thread starts; the connection to finished schedules
// its deletion on that thread once the loop ends.
StateWriter::StateWriter(const ConnectionParams& params, const QString& database)
    : worker_(new Worker(this, params, database)) {
    worker_->moveToThread(&thread_);
    connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
    thread_.start();
    // Opening is queued, so the constructor does not wait for the password exchange.
    QMetaObject::invokeMethod(worker_, [w = worker_] { w->open(); }, Qt::QueuedConnection);
}

StateWriter::~StateWriter() {
    // Blocking: returns only after every write queued before it and finish have run; only then is
    // the thread stopped and joined.
    QMetaObject::invokeMethod(worker_, [w = worker_] { w->finish(); }, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
}

void StateWriter::post(const StateChanges& changes) {
    if (changes.isEmpty()) return;
    // Counted before queuing, so busy() is already true when post returns.
    unwritten_.ref();
    // The lambda holds a copy of the batch and runs on the worker's thread.
    QMetaObject::invokeMethod(
        worker_,
        [this, changes] { worker_->write(changes); },
        Qt::QueuedConnection);
}

void StateWriter::sync() {
    // An empty blocking call queued behind every earlier post: it returns once the worker has
    // taken each of them, either written or left waiting for the link.
    QMetaObject::invokeMethod(worker_, [] {}, Qt::BlockingQueuedConnection);
}

}  // namespace tessor::server
