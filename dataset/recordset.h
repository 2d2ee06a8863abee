#pragma once

#include <QBitArray>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "database/connection.h"
#include "database/proccall.h"
#include "dataset/errors.h"
#include "dataset/field.h"

namespace tessor::data {

class FilterExpr;

// What a hook of the post-error and delete-error kind decides.
enum class ErrorAction { Fail, Abort, Retry };

// Read access to one row while its calculated fields are computed.
class CalcRow {
public:
    QVariant value(const QString& field) const;
    void set(const QString& field, const QVariant& value);

private:
    friend class RecordSet;
    friend class RowView;
    CalcRow(RecordSet& rs, QVariantList& values) : rs_(rs), values_(values) {}
    RecordSet& rs_;
    QVariantList& values_;
};

// Read access to one row, for filter predicates.
class RowView {
public:
    QVariant value(const QString& field) const;

private:
    friend class RecordSet;
    RowView(const RecordSet& rs, const QVariantList& values) : rs_(rs), values_(values) {}
    const RecordSet& rs_;
    const QVariantList& values_;
};

using Bookmark = quint64;

// A rule slot of a record set that several parties fill: the framework, the window and
// a capability can each add a rule, run in the order they were added. Assigning replaces
// every rule (the one-rule form); add() chains one more.
template <class... Args>
class Hook {
public:
    using Fn = std::function<void(Args...)>;
    using Handle = quint64;

    Hook& operator=(Fn fn) {
        auto list = std::make_shared<List>();
        if (fn) list->push_back({++next_, std::move(fn)});
        list_ = std::move(list);
        return *this;
    }
    Hook& operator=(std::nullptr_t) {
        list_.reset();
        return *this;
    }
    // After the rules already there; the handle takes it out again.
    Handle add(Fn fn) {
        if (!fn) return 0;
        auto list = list_ ? std::make_shared<List>(*list_) : std::make_shared<List>();
        list->push_back({++next_, std::move(fn)});
        list_ = std::move(list);
        return next_;
    }
    void remove(Handle h) {
        if (!list_) return;
        auto list = std::make_shared<List>(*list_);
        std::erase_if(*list, [h](const Entry& e) { return e.handle == h; });
        list_ = list->empty() ? nullptr : std::move(list);
    }
    int size() const { return list_ ? int(list_->size()) : 0; }
    explicit operator bool() const { return list_ && !list_->empty(); }
    // A rule that throws stops the ones after it. The rules as they were when the call
    // began run, even when one of them changes the slot.
    void operator()(Args... args) const {
        const std::shared_ptr<const List> list = list_;
        if (!list) return;
        for (const Entry& e : *list) e.fn(args...);
    }

private:
    struct Entry {
        Handle handle;
        Fn fn;
    };
    using List = std::vector<Entry>;
    std::shared_ptr<const List> list_;
    Handle next_ = 0;
};

// A static snapshot of rows read by a query (or filled in memory), with a cursor,
// edit states and hooks, writing back by key to one table.
//
// States: Inactive, Browse, Edit, Insert. Edits go to a buffer of the current row
// and reach the row (and, unless updates are cached, the database) on post. Moving
// the cursor while editing posts first. A hook cancels an operation silently by
// throwing Abort, or with a message by throwing DataError.
//
// Hooks run in this order:
//   insert/append: beforeInsert, beforeScroll, onNewRecord, afterInsert, afterScroll
//   edit:          beforeEdit, afterEdit
//   post:          beforePost, (required fields, write; onPostError), afterPost
//   cancel:        beforeCancel, afterCancel
//   remove:        beforeDelete, (write; onDeleteError), afterDelete, afterScroll
//   moves:         beforeScroll, afterScroll
class RecordSet : public QObject {
    Q_OBJECT
    friend class CalcRow;
    friend class RowView;
    friend class FilterExpr;

public:
    enum State { Inactive, Browse, Edit, Insert };
    enum UpdateStatus { Unmodified, Modified, Inserted, Deleted };
    enum LocateOption { NoOptions = 0, CaseInsensitive = 1, PartialKey = 2 };

    explicit RecordSet(Connection* connection = nullptr, QObject* parent = nullptr);
    ~RecordSet() override;

    // --- declaration -----------------------------------------------------------
    void setConnection(Connection* connection) { connection_ = connection; }
    Connection* connection() const { return connection_; }
    void setSql(const QString& sql) { sql_ = sql; }
    const QString& sql() const { return sql_; }
    void setParam(const QString& name, const QVariant& value);
    QVariant param(const QString& name) const;
    const QVariantMap& params() const { return params_; }

    // Where posts and deletes are written: a table or single-table view, found by
    // its key fields.
    void setUpdateTable(const QString& table, const QStringList& keyFields = {QStringLiteral("fID")});
    const QString& updateTable() const { return updateTable_; }
    // Posts and deletes held in the client until applyUpdates().
    void setCachedUpdates(bool cached) { cached_ = cached; }
    bool cachedUpdates() const { return cached_; }

    FieldDecl field(const QString& name);  // declare (or re-declare) a data field
    FieldDecl lookupField(const QString& name, const QString& keyField, RecordSet* lookupSet,
                          const QString& lookupKey, const QString& lookupResult);
    FieldDecl calculatedField(const QString& name, FieldType type);

    // --- paging ---------------------------------------------------------------------
    // For a query over a table that grows without bound: reads `pageSize` rows at a time
    // in the order of `keyFields` ("fID" or "fCode;fID": together unique and not null,
    // ascending; the query's own order is replaced by it), each further page once
    // (fetchMore(), moving past the last row read, locate, last()). Pages follow the key
    // (keyset paging): a statement each, no cursor held open between them, and rows
    // others add or delete meanwhile are neither skipped nor read twice. 0 turns paging off.
    void setPaging(int pageSize, const QString& keyFields = QStringLiteral("fID"));
    static constexpr int kPageRows = 200;  // a page that fills a grid a few times over
    int pageSize() const { return pageSize_; }
    bool canFetchMore() const { return isActive() && more_; }
    void fetchMore();  // the next page; throws DbError
    void fetchAll();   // every row not read yet; throws DbError

    // --- open, close ------------------------------------------------------------
    void open();  // throws DbError
    void close();
    // Re-reads the rows; keepPosition goes back to the row with the same key.
    void requery(bool keepPosition = false);
    // Reads the current row's stored columns again from the update table, as the base of
    // the next write (after a refused write, or work of this window's own that changed the
    // row in the database). False when the row is gone. Not while editing.
    bool refreshRow();
    // Opens on the result of a procedure call (after exec()).
    void openResult(const ResultTable& result);
    // An in-memory table of the declared fields, empty.
    void createInMemory();
    bool isActive() const { return state_ != Inactive; }
    State state() const { return state_; }
    bool isEditing() const { return state_ == Edit || state_ == Insert; }

    // --- fields -------------------------------------------------------------------
    int fieldCount() const { return int(fields_.size()); }
    int fieldIndex(const QString& name) const;  // -1 when absent; case-insensitive
    bool hasField(const QString& name) const { return fieldIndex(name) >= 0; }
    const FieldDef& fieldDef(int field) const { return fields_[size_t(field)].def; }
    const FieldDef& fieldDef(const QString& name) const { return fieldDef(checkedField(name)); }
    FieldType fieldType(int field) const { return fields_[size_t(field)].def.type; }

    QVariant value(const QString& field) const;  // current row (the edit buffer while editing)
    QVariant value(int field) const;
    QString text(const QString& field) const { return value(field).toString(); }
    double number(const QString& field) const { return value(field).toDouble(); }
    bool isNull(const QString& field) const { return value(field).isNull(); }
    void setValue(const QString& field, const QVariant& value);  // only while editing
    void setValue(int field, const QVariant& value);
    QVariant oldValue(const QString& field) const;  // as read or last written
    bool isModified() const { return modified_; }

    // Values of any visible row (0-based), for views.
    QVariant valueAt(int row, int field) const;
    QString displayText(int row, int field) const;
    int currentIndex() const { return current_; }

    // --- cursor ---------------------------------------------------------------------
    void first();
    void last();
    void next();
    void prior();
    bool moveTo(int row);  // 0-based visible row
    bool bof() const { return bof_; }
    bool eof() const { return eof_; }
    bool isEmpty() const { return view_.empty(); }
    int recordCount() const { return int(view_.size()); }  // the rows read so far
    int recNo() const { return current_ + 1; }  // 0 when empty
    // fields: "fCode" or "fCode;fColor"
    bool locate(const QString& fields, const QVariantList& values, int options = NoOptions);
    QVariant lookup(const QString& keyFields, const QVariantList& values, const QString& resultField) const;
    // `resultField` of the row whose `keyField` is `key`, through a hash index; a list read
    // on demand reads the row when it lacks it.
    QVariant keyLookup(const QString& keyField, const QVariant& key, const QString& resultField) {
        return lookupIndexed(keyField, key, resultField);
    }

    // --- lists read on demand ---------------------------------------------------------
    // A lookup source that holds only the rows asked for so far reads those of `keys` it
    // lacks (by its field `keyField`), in one statement. Record sets with lookup fields
    // over it ask for the keys of their rows as they read them, and for a key set into a
    // row. The default holds every row and does nothing.
    virtual bool readsOnDemand() const { return false; }
    virtual void resolveKeys(const QString& keyField, const QVariantList& keys) {
        Q_UNUSED(keyField);
        Q_UNUSED(keys);
    }
    // Whether a row with `keyField` = `key` is held, reading nothing.
    bool holdsKey(const QString& keyField, const QVariant& key) const;
    // Appends row `row` of `from` (a set over the same columns) to this one.
    void adoptRow(const RecordSet& from, int row);
    Bookmark bookmark() const;
    bool gotoBookmark(Bookmark b);

    // --- states -----------------------------------------------------------------------
    void edit();
    void insert();  // before the current row
    void append();  // after the last row
    void post();
    void cancel();
    void remove();
    // Posts when editing and modified, cancels when editing and not modified.
    void checkBrowseMode();

    // --- cached updates ---------------------------------------------------------------
    UpdateStatus updateStatus() const;  // of the current row
    UpdateStatus updateStatusAt(int row) const;
    bool hasPendingUpdates() const;
    int pendingCount() const;
    // Writes every pending change inside the connection's open transaction (or a
    // transaction of its own), all or nothing. On failure nothing is written, every
    // row keeps its pending status and the error names the failing row.
    void applyUpdates();
    // After the surrounding transaction committed: the applied rows become unmodified
    // and take what the database returned (identity values, trigger results).
    void commitUpdates();
    // Restores originals, drops inserted rows, brings deleted rows back.
    void cancelUpdates();

    // --- master-detail ----------------------------------------------------------------
    // The detail re-opens whenever the master moves, opens or posts, with each of its
    // :parameters bound from the master field of the same name.
    void setMaster(RecordSet* master);
    RecordSet* master() const { return master_; }
    void detach() { attached_ = false; }
    void attach();  // re-links and re-opens from the master's current row
    bool isAttached() const { return attached_; }

    // --- filter -------------------------------------------------------------------------
    // field op literal with = <> < > <= >= like, combined with and, or, not and
    // parentheses; strings compare case-insensitively, like uses % and _.
    void setFilter(const QString& expression);  // throws DataError on a bad expression
    void setFilterFunction(std::function<bool(const RowView&)> predicate);
    void setFiltered(bool on);
    bool isFiltered() const { return filtered_; }

    // --- aggregates (visible rows, the edit buffer included) -----------------------------
    // On a paged set the rows not read yet count too, summed by the database.
    double sum(const QString& field) const;
    int count() const;

    // --- controls -----------------------------------------------------------------------
    void disableControls() { ++disabled_; }
    void enableControls();
    bool controlsDisabled() const { return disabled_ > 0; }

    // --- hooks ------------------------------------------------------------------------------
    // Rule slots (see Hook): `rs.beforePost = f` sets the one rule, `rs.beforePost.add(f)`
    // chains another. The error hooks decide, so each holds one.
    using RowHook = Hook<RecordSet&>;
    RowHook beforeOpen, afterOpen, beforeClose, afterClose;
    RowHook beforeInsert, onNewRecord, afterInsert;
    RowHook beforeEdit, afterEdit;
    RowHook beforePost, afterPost;
    RowHook beforeCancel, afterCancel;
    RowHook beforeDelete, afterDelete;
    RowHook beforeScroll, afterScroll;
    Hook<CalcRow&> onCalcFields;
    std::function<ErrorAction(RecordSet&, const DbError&)> onPostError, onDeleteError;

Q_SIGNALS:
    // Each change of the visible rows is announced before and after, so views can follow.
    void aboutToReset();
    void reset();  // rows replaced (open, close, filter, cancelled updates)
    void rowAboutToBeInserted(int row);
    void rowInserted(int row);
    void rowsAboutToBeFetched(int first, int last);  // a page appended at the end
    void rowsFetched(int first, int last);
    void rowAboutToBeRemoved(int row);
    void rowRemoved(int row);
    void rowChanged(int row);      // any value of the row
    void currentChanged(int row);  // cursor moved (-1 when empty)
    void stateChanged();
    void fieldChanged(int field);  // a value of the current row was set

protected:
    // Appends the rows of `q` (columns as the set was opened with); false: not announced
    // to views (while they paint). Returns how many rows came.
    int appendRows(QSqlQuery& q, bool announce = true);
    // The rows of `q`: those whose `keyField` is held replace the held values, the rest are
    // appended. Views are told unless the set is being read quietly.
    void mergeRows(QSqlQuery& q, const QString& keyField);
    bool readingQuietly() const { return resolving_; }  // inside a lookup that views may be painting

private:
    // values the database returned: (data column, value)
    using Returned = QList<QPair<int, QVariant>>;
    struct Row {
        QVariantList values;    // data and calculated fields
        QVariantList original;  // data fields as read or last written
        QBitArray assigned;     // fields set since then
        UpdateStatus status = Unmodified;
        Bookmark id = 0;
        Returned returned;      // what an apply read back, until commitUpdates()
    };
    struct FieldInfo {
        FieldDef def;
        int column = -1;   // position in Row::values; -1 for lookups
        bool inQuery = false;
    };

    void read();  // (re-)reads the rows of the query
    void startOpen(bool inMemory);
    void finishOpen();
    int checkedField(const QString& name) const;
    void buildFields(const QStringList& columns, const QList<QMetaType>& types);
    void addRow(QVariantList values);
    void rebuildView(Row* keep = nullptr);
    bool visible(const Row* row) const;
    void calc(Row* row);
    void calcBuffer();
    QVariant rowValue(const Row* row, const QVariantList& values, int field) const;
    QVariant convert(int field, const QVariant& value) const;
    void setCurrent(int row, bool forceScrollHooks = false);
    void scrollTo(int row);
    void endEdit();
    void notifyDetails();
    void refreshFromMaster();
    // Writes one row; what the database returned goes to `returned`. Throws DbError.
    void writeRow(const Row* row, const QVariantList& values, const QBitArray& assigned, bool inserting,
                  Returned* returned);
    void writeDelete(const Row* row);
    // The conditions that find a written row: its key, and each of `columns` as it was
    // read, so that a row another user changed meanwhile is not overwritten.
    QStringList rowIsAsRead(const Row* row, const QStringList& columns, QVariantMap& params);
    [[noreturn]] void conflict(const Row* row);
    void insertBatch(const std::vector<Row*>& rows, const QStringList& columns, Row** failing);
    QStringList writableColumns(const Row* row, const QVariantList& values, const QBitArray& assigned,
                                bool inserting);
    const QStringList& tableColumns();
    void mergeReturned(Row* row, const Returned& returned);
    QList<int> returnedColumns(const QSqlQuery& q) const;
    static Returned readReturned(QSqlQuery& q, const QList<int>& columns);
    QString rowLabel(const Row* row) const;
    void beginReset();
    void endReset();
    void insertIntoView(int at, Row* row);
    void removeFromView(int at);
    int indexOfRow(const Row* row) const;
    QVariant lookupIndexed(const QString& keyField, const QVariant& key, const QString& resultField);
    const QHash<QString, Row*>& keyIndex(int keyField) const;  // made when first asked for
    // paging
    QString pagedSql(const QString& extra, int limit) const;
    QString pagingBase() const;
    QString restCondition(QVariantMap& params) const;
    void fetch(const QString& extra, int limit, const QVariantMap& more);
    void noteLocalKey(const Row* row);
    QVariantList pageKeyOf(const Row* row) const;
    QString pageColumns() const;
    // lookups over lists read on demand: the keys of rows [from, end of rows_)
    void resolveLookups(size_t from);
    void appendView(size_t from, bool announce);

    Connection* connection_;
    QString sql_;
    QVariantMap params_;
    QString updateTable_;
    QStringList keyFields_{QStringLiteral("fID")};
    QStringList tableColumns_;
    bool tableColumnsRead_ = false;
    bool cached_ = false;
    bool inMemory_ = false;

    std::vector<FieldInfo> fields_;
    std::vector<FieldDef> declared_;  // in declaration order, kept over re-opens
    QHash<QString, int> fieldIndex_;  // by the lower-cased name
    mutable QHash<QString, int> spelled_;  // by each spelling asked for: one lower-casing each
    int dataColumns_ = 0;
    int columns_ = 0;

    std::deque<std::unique_ptr<Row>> rows_;
    std::vector<Row*> view_;
    int current_ = -1;
    bool bof_ = true;
    bool eof_ = true;
    State state_ = Inactive;
    QVariantList buffer_;
    QBitArray bufferAssigned_;
    bool modified_ = false;
    Row* insertRow_ = nullptr;  // the row being inserted
    Bookmark nextId_ = 1;
    int disabled_ = 0;

    RecordSet* master_ = nullptr;
    bool attached_ = true;
    QList<RecordSet*> details_;

    bool filtered_ = false;
    std::shared_ptr<FilterExpr> filterExpr_;
    std::function<bool(const RowView&)> filterFn_;

    int pageSize_ = 0;
    QStringList pageKeys_;
    bool more_ = false;
    QVariantList lastKey_;       // of the last row read from the database
    QList<QVariantList> localKeys_;  // keys of rows this set inserted while pages remained
    mutable int restCount_ = -1;  // rows not read yet, as the database counted them
    mutable QHash<QString, double> restSums_;
    bool resolving_ = false;

    // lookup indexes of this set: key field -> key text -> row
    mutable QHash<int, QHash<QString, Row*>> indexes_;  // rows by the key text, per key field
    QList<RecordSet*> lookupSources_;
};

}  // namespace tessor::data
