#pragma once

#include <QAtomicInt>
#include <QHash>
#include <QList>
#include <QObject>
#include <QThread>

#include "database/connstring.h"
#include "server/session/statemodel.h"

namespace tessor::server {

// Changes of tState waiting to be written: every row is inserted before it is named
// and named before it goes, so the log trigger sees every session whole.
struct StateChanges {
    QList<StateRow> inserts;       // in arrival order, with their latest names
    QHash<int, StateRow> updates;  // rows written before
    QList<int> deletes;
    bool isEmpty() const { return inserts.isEmpty() && updates.isEmpty() && deletes.isEmpty(); }
};

// Writes tState on a thread and a connection of its own, so that no reply to a client
// waits for the database. Batches are written in the order they are posted. While the
// database cannot be reached they wait and are tried again every retryInterval, so
// the table catches up with the clients once it can (writing a batch twice is harmless).
class StateWriter : public QObject {
    Q_OBJECT
public:
    StateWriter(const ConnectionParams& params, const QString& database);
    ~StateWriter() override;  // writes what waits, then ends the thread

    void post(const StateChanges& changes);  // returns at once
    void sync();                             // returns when all that was posted is written or waits for the link
    bool busy() const { return unwritten_.loadAcquire() > 0; }
    static constexpr int retryInterval = 1000;  // ms

Q_SIGNALS:
    // The database stopped taking writes (its reason), and took them again.
    void linkLost(const QString& reason);
    void linkRestored();

private:
    class Worker;
    QThread thread_;
    Worker* worker_;
    QAtomicInt unwritten_;  // batches posted and not yet written
};

}  // namespace tessor::server
