/*
 * Keeps the rows of one SQL query in memory, together with a filtered view of them, a cursor and
 * an edit buffer, and can write changes back to a single update table. read or openResult builds
 * the field list, loads the rows and sets up the view. The cursor methods move over the view.
 * edit/insert fill buffer_, and post copies it into the row. The row is written at once, or, when
 * the set is cached, marked for applyUpdates and then commitUpdates. With paging on, only the
 * first page is read; later pages come through fetch using a "key greater than the last key"
 * condition, and count/sum ask the server about the unread rest. Lookup fields read through
 * another set's key index, and detail sets reread whenever the master's cursor or contents change.
 */
#include "dataset/recordset.h"

#include <cmath>

#include <QRegularExpression>
#include <QSet>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include "dataset/filter.h"

namespace tessor::data {

namespace {

// Maps the Qt type of a result column to a FieldType. Any type not listed, text included, becomes
// String, so a column of an unrecognised type is still shown and edited as text.
FieldType typeOf(const QMetaType& t) {
    switch (t.id()) {
        case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
        case QMetaType::Short: case QMetaType::UShort:
            return FieldType::Integer;
        case QMetaType::Double: case QMetaType::Float:
            return FieldType::Float;
        case QMetaType::Bool: return FieldType::Boolean;
        case QMetaType::QDate: return FieldType::Date;
        case QMetaType::QDateTime: return FieldType::DateTime;
        case QMetaType::QTime: return FieldType::Time;
        case QMetaType::QByteArray: return FieldType::Blob;
        default: return FieldType::String;
    }
}

// The limit of the magnitude and the decimals a column's type holds: numeric(p,s) (the
// driver gives p as its length and s as its precision) holds less than 10^(p-s) in
// magnitude, smallint and integer their ranges.
void columnBounds(FieldDef& d, const QSqlField& column) {
    // Only numeric fields get bounds; for strings, dates and the rest the function leaves the
    // declaration untouched.
    if (d.type != FieldType::Integer && d.type != FieldType::Float && d.type != FieldType::Decimal) return;
    double limit = 0;
    bool exclusive = false;
    switch (column.metaType().id()) {
        case QMetaType::Double:
            // A numeric column whose length or scale the driver did not report, or reported as
            // scale above length, gets no bounds. Declared decimals are capped at the column's
            // scale.
            if (column.length() <= 0 || column.precision() < 0 || column.precision() > column.length()) return;
            if (d.decimals < 0 || d.decimals > column.precision()) d.decimals = column.precision();
            // Example: numeric(5,2) reports length 5 and precision 2, so limit = 10^3 = 1000
            // exclusive, and the magnitude must stay below 1000.
            limit = std::pow(10.0, column.length() - column.precision());
            exclusive = true;
            break;
        case QMetaType::Int:
        case QMetaType::Short:
            // A length of 2 is taken as a two-byte integer (limit 32767); any other length gets
            // the four-byte range.
            limit = column.length() == 2 ? 32767.0 : 2147483647.0;
            break;
        default: return;
    }
    // Bounds only tighten: a declared maximum already below the limit is kept. An equal limit that
    // is inclusive becomes exclusive for numeric columns.
    if (!d.maximum || *d.maximum > limit || (*d.maximum == limit && exclusive)) {
        d.maximum = limit;
        d.maximumExclusive = exclusive;
    }
    if (!d.minimum || *d.minimum < -limit || (*d.minimum == -limit && exclusive)) {
        d.minimum = -limit;
        d.minimumExclusive = exclusive;
    }
}

// True for null, invalid, or text that is only whitespace; post uses this to enforce required
// fields.
bool blank(const QVariant& v) {
    return v.isNull() || !v.isValid() || (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty());
}

// Names spliced straight into SQL text (tables, columns, keys) must be a plain identifier,
// optionally with one schema qualifier, such as "sales.orders"; anything else throws DataError
// before any SQL is built.
void checkIdentifier(const QString& name) {
    static const QRegularExpression ident(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)?$"));
    if (!ident.match(name).hasMatch()) throw DataError(QStringLiteral("无效的名称: %1").arg(name));
}

// Tries the formats in order and returns the first valid date, or an invalid QDate when none fits;
// months and days may have one or two digits except in the compact eight-digit form.
QDate parseDate(const QString& text) {
    static const char* const formats[] = {"yyyy-M-d", "yyyy/M/d", "yyyy.M.d", "yyyyMMdd"};
    for (const char* f : formats) {
        const QDate d = QDate::fromString(text, QLatin1String(f));
        if (d.isValid()) return d;
    }
    return {};
}

}  // namespace

// ----------------------------------------------------------------------------------------
// CalcRow, RowView

QVariant CalcRow::value(const QString& field) const {
    // Reads through rowValue, so a lookup field resolves here too; the list is whichever one the
    // CalcRow wraps, a stored row or the edit buffer.
    const int f = rs_.checkedField(field);
    return rs_.rowValue(nullptr, values_, f);
}

// Only calculated fields may be set. Their column lies past the query's columns, so a write here
// never touches data read from the database.
void CalcRow::set(const QString& field, const QVariant& value) {
    const int f = rs_.checkedField(field);
    const auto& info = rs_.fields_[size_t(f)];
    if (info.def.kind != FieldKind::Calculated) throw DataError(QStringLiteral("字段“%1”不是计算字段").arg(field));
    values_[info.column] = value;
}

// Read-only counterpart of CalcRow, handed to the filter function; unknown names throw through
// checkedField.
QVariant RowView::value(const QString& field) const { return rs_.rowValue(nullptr, values_, rs_.checkedField(field)); }

// ----------------------------------------------------------------------------------------
// declaration

RecordSet::RecordSet(Connection* connection, QObject* parent) : QObject(parent), connection_(connection) {}

// Unlinks in both directions so neither the master nor any detail keeps a pointer to this
// destroyed set.
RecordSet::~RecordSet() {
    if (master_) master_->details_.removeAll(this);
    for (RecordSet* d : details_) d->master_ = nullptr;
}

// A leading colon is stripped, so ":id" and "id" name the same parameter, both here and in param.
void RecordSet::setParam(const QString& name, const QVariant& value) {
    params_.insert(name.startsWith(u':') ? name.mid(1) : name, value);
}

QVariant RecordSet::param(const QString& name) const { return params_.value(name.startsWith(u':') ? name.mid(1) : name); }

// Clearing tableColumnsRead_ makes the next write reread the column list for the new table. The
// key fields are checked only when a row is written.
void RecordSet::setUpdateTable(const QString& table, const QStringList& keyFields) {
    checkIdentifier(table);
    updateTable_ = table;
    keyFields_ = keyFields;
    tableColumnsRead_ = false;
}

// Looks up a declaration case-insensitively and appends a new one when none matches, so declaring
// the same name twice edits one entry. Declarations take effect at the next buildFields.
FieldDecl RecordSet::field(const QString& name) {
    for (FieldDef& d : declared_)
        if (d.name.compare(name, Qt::CaseInsensitive) == 0) return FieldDecl(d);
    declared_.push_back(FieldDef{});
    declared_.back().name = name;
    return FieldDecl(declared_.back());
}

// A lookup field is always read-only; its value comes from lookupSet by matching keyField's value
// against lookupKey.
FieldDecl RecordSet::lookupField(const QString& name, const QString& keyField, RecordSet* lookupSet,
                                 const QString& lookupKey, const QString& lookupResult) {
    FieldDecl d = field(name);
    d.def().kind = FieldKind::Lookup;
    d.def().keyField = keyField;
    d.def().lookupSet = lookupSet;
    d.def().lookupKey = lookupKey;
    d.def().lookupResult = lookupResult;
    d.def().readOnly = true;
    // The connections are made once per lookup set, however many lookup fields use it.
    if (lookupSet && !lookupSources_.contains(lookupSet)) {
        lookupSources_.append(lookupSet);
        // a re-read lookup list changes what every row shows
        auto refresh = [this] {
            if (!isActive()) return;
            beginReset();
            endReset();
        };
        connect(lookupSet, &RecordSet::reset, this, refresh);
        connect(lookupSet, &RecordSet::rowChanged, this, refresh);
    }
    return d;
}

FieldDecl RecordSet::calculatedField(const QString& name, FieldType type) {
    FieldDecl d = field(name);
    d.def().kind = FieldKind::Calculated;
    d.def().type = type;
    return d;
}

// First checks a cache keyed by the exact spelling, then the lower-cased index. Hits are cached;
// unknown names are not, and return -1.
int RecordSet::fieldIndex(const QString& name) const {
    if (const auto at = spelled_.constFind(name); at != spelled_.cend()) return *at;
    const int f = fieldIndex_.value(name.toLower(), -1);
    if (f >= 0) spelled_.insert(name, f);
    return f;
}

// The throwing form of fieldIndex, used wherever a caller-supplied name must exist.
int RecordSet::checkedField(const QString& name) const {
    const int f = fieldIndex(name);
    if (f < 0) throw DataError(QStringLiteral("字段“%1”不存在").arg(name));
    return f;
}

// Fields are ordered as declared fields first, in declaration order, then every query column not
// claimed by a declaration. Calculated fields get slots after the query's columns: with 3 query
// columns and 2 calculated fields, these take slots 3 and 4, and columns_ becomes 5. Lookup fields
// keep column -1 and store nothing.
void RecordSet::buildFields(const QStringList& columns, const QList<QMetaType>& types) {
    fields_.clear();
    fieldIndex_.clear();
    spelled_.clear();
    indexes_.clear();
    dataColumns_ = int(columns.size());
    QHash<QString, int> columnOf;
    for (int i = 0; i < columns.size(); ++i) columnOf.insert(columns[i].toLower(), i);
    QSet<int> declaredColumns;
    int calcColumn = dataColumns_;
    for (const FieldDef& d : declared_) {
        // Copies the declaration, so later changes through FieldDecl need a new buildFields to
        // show.
        FieldInfo info{d, -1, false};
        if (d.kind == FieldKind::Data) {
            const int c = columnOf.value(d.name.toLower(), -1);
            // A declared data field must be among the query's columns; the caller (read) turns
            // this throw into a closed set.
            if (c < 0) throw DataError(QStringLiteral("字段“%1”不在查询结果中").arg(d.name));
            info.column = c;
            info.inQuery = true;
            // A declared type wins; the column's type is used only when none was given.
            if (info.def.type == FieldType::Unknown) info.def.type = typeOf(types[c]);
            declaredColumns.insert(c);
        } else if (d.kind == FieldKind::Calculated) {
            info.column = calcColumn++;
        }
        if (info.def.type == FieldType::Unknown) info.def.type = FieldType::String;
        fields_.push_back(info);
    }
    const bool anyDeclared = !declared_.empty();
    for (int c = 0; c < columns.size(); ++c) {
        if (declaredColumns.contains(c)) continue;
        FieldInfo info;
        info.def.name = columns[c];
        info.def.type = typeOf(types[c]);
        // Undeclared columns are visible only when nothing at all was declared, so declaring any
        // field hides the rest.
        info.def.visible = !anyDeclared;
        info.column = c;
        info.inQuery = true;
        fields_.push_back(info);
    }
    columns_ = calcColumn;
    // Built after all fields exist; if two fields lower-case to the same name, the later one holds
    // the index entry.
    for (int i = 0; i < int(fields_.size()); ++i) fieldIndex_.insert(fields_[size_t(i)].def.name.toLower(), i);
}

// ----------------------------------------------------------------------------------------
// open, close

void RecordSet::open() {
    // Opening an open set does nothing; read is the path that rereads.
    if (isActive()) return;
    read();
}

// The order matters: any edit is ended first, then the query runs. Only then does startOpen start
// the reset and drop the old rows, and buildFields may still fail. If it does, the set is closed
// and the reset balanced before the error propagates.
void RecordSet::read() {
    if (!connection_) throw DataError(QStringLiteral("数据集没有数据库连接"));
    if (isEditing()) cancel();
    if (beforeOpen) beforeOpen(*this);
    QVariantMap params = params_;
    // With paging on, only the first page is asked for, wrapped and ordered by the page keys.
    QSqlQuery q = connection_->exec(pageSize_ > 0 ? pagedSql({}, pageSize_) : sql_, params);
    const QSqlRecord rec = q.record();
    QStringList columns;
    QList<QMetaType> types;
    for (int i = 0; i < rec.count(); ++i) {
        columns << rec.fieldName(i);
        types << rec.field(i).metaType();
    }
    startOpen(false);
    try {
        buildFields(columns, types);
    } catch (...) {
        state_ = Inactive;
        endReset();
        throw;
    }
    // string sizes the query knows (varchar(n)) refuse longer values
    for (FieldInfo& f : fields_)
        if (f.inQuery && f.def.size == 0 && f.def.type == FieldType::String && rec.field(f.column).length() > 0)
            f.def.size = rec.field(f.column).length();
    // and so do the numbers a column cannot hold
    for (FieldInfo& f : fields_)
        if (f.inQuery) columnBounds(f.def, rec.field(f.column));
    // Each row gets the query's values and then one empty slot per calculated field, so every row
    // has columns_ entries.
    const int n = dataColumns_;
    const int extra = columns_ - n;
    int read = 0;
    while (q.next()) {
        QVariantList values;
        values.reserve(columns_);
        for (int i = 0; i < n; ++i) values.append(q.value(i));
        for (int i = 0; i < extra; ++i) values.append(QVariant());
        addRow(std::move(values));
        ++read;
    }
    // Fresh rows invalidate all paging state: keys posted locally, the cached count and sums of
    // the unread rest, and the last key read.
    localKeys_.clear();
    restCount_ = -1;
    restSums_.clear();
    more_ = false;
    lastKey_.clear();
    if (pageSize_ > 0) {
        // Page keys must name fields with a stored column; a key missing from the result closes
        // the set and throws, after the rows were read.
        for (const QString& key : pageKeys_) {
            const int k = fieldIndex(key);
            if (k < 0 || fields_[size_t(k)].column < 0) {
                state_ = Inactive;
                endReset();
                throw DataError(QStringLiteral("字段“%1”不在查询结果中").arg(key));
            }
        }
        // Example: page size 50 and 50 rows read means more may follow. 49 rows means the query is
        // exhausted; exactly 50 leaves more_ set even if the next fetch returns nothing.
        more_ = read >= pageSize_;
        // The last row's key is where the next page starts.
        if (!rows_.empty()) lastKey_ = pageKeyOf(rows_.back().get());
    }
    // Lookup sets read on demand learn every key before views first paint, rather than one query
    // per painted cell.
    resolveLookups(0);
    finishOpen();
    // The cursor now sits on the first row, so the scroll hook runs as after any move.
    if (afterScroll) afterScroll(*this);
}

// ----------------------------------------------------------------------------------------
// paging

void RecordSet::setPaging(int pageSize, const QString& keyFields) {
    // Keys are semicolon-separated; each is trimmed and checked as an identifier because it is
    // spliced into the paged SQL.
    QStringList keys;
    for (const QString& k : keyFields.split(u';', Qt::SkipEmptyParts)) {
        checkIdentifier(k.trimmed());
        keys << k.trimmed();
    }
    if (keys.isEmpty()) throw DataError(QStringLiteral("分页需要键字段"));
    // A size of 0 or less turns paging off at the next read, though the keys are kept. Nothing is
    // reread here.
    pageSize_ = qMax(0, pageSize);
    pageKeys_ = keys;
}

QVariantList RecordSet::pageKeyOf(const Row* row) const {
    QVariantList key;
    // Assumes every page key resolves; read checks this before any page key is taken.
    for (const QString& k : pageKeys_) key << row->values.value(fields_[size_t(fieldIndex(k))].column);
    return key;
}

QString RecordSet::pageColumns() const {
    QStringList cols;
    // Qualified with the subquery alias used by pagedSql, count and sum.
    for (const QString& k : pageKeys_) cols << QStringLiteral("tessor_page.") + k;
    return cols.join(QStringLiteral(", "));
}

// Strips trailing semicolons and a final "order by" clause holding no parentheses or quotes, since
// the paged query orders by the page keys itself; "select * from t order by name;" becomes "select
// * from t".
QString RecordSet::pagingBase() const {
    // the pages bring their own order
    static const QRegularExpression order(QStringLiteral("\\s+order\\s+by\\s+[^()']*$"),
                                          QRegularExpression::CaseInsensitiveOption);
    QString base = sql_.trimmed();
    while (base.endsWith(u';')) base.chop(1);
    return base.remove(order);
}

QString RecordSet::pagedSql(const QString& extra, int limit) const {
    // The base becomes a subquery. extra is appended after "where true", so any condition passed
    // in must begin with " and".
    QString sql = QStringLiteral("select * from (%1) tessor_page where true%2 order by %3")
                      .arg(pagingBase(), extra, pageColumns());
    // A limit of 0 or less reads everything that matches.
    if (limit > 0) sql += QStringLiteral(" limit %1").arg(limit);
    return sql;
}

// Builds the condition for rows not read yet. The row-value comparison "(keys) > (last key)" binds
// one tessor_afterN parameter per key part, so for one key "id" whose last value was 40 the result
// is " and (tessor_page.id) > (:tessor_after0)".
QString RecordSet::restCondition(QVariantMap& params) const {
    QStringList after;
    for (int i = 0; i < lastKey_.size(); ++i) {
        after << QStringLiteral(":tessor_after%1").arg(i);
        params.insert(QStringLiteral("tessor_after%1").arg(i), lastKey_[i]);
    }
    QString cond = QStringLiteral(" and (%1) > (%2)").arg(pageColumns(), after.join(QStringLiteral(", ")));
    // Rows inserted here and already posted are excluded by their keys, written as SQL literals,
    // so a later page does not bring them a second time.
    if (!localKeys_.isEmpty()) {
        QStringList keys;
        for (const QVariantList& key : localKeys_) {
            QStringList parts;
            for (const QVariant& k : key) parts << connection_->literal(k);
            keys << u'(' + parts.join(u',') + u')';
        }
        cond += QStringLiteral(" and (%1) not in (%2)").arg(pageColumns(), keys.join(u','));
    }
    return cond;
}

// Entries in more override same-named parameters of the set. Each fetched row moves lastKey_, so
// after a partial read the next fetch continues from the last row that arrived.
void RecordSet::fetch(const QString& extra, int limit, const QVariantMap& more) {
    if (!canFetchMore() || !connection_) return;
    QVariantMap params = params_;
    for (auto it = more.cbegin(); it != more.cend(); ++it) params.insert(it.key(), it.value());
    const QString cond = restCondition(params) + extra;
    QSqlQuery q = connection_->exec(pagedSql(cond, limit), params);
    // Reads at most dataColumns_ values, then pads with empty slots up to columns_ for calculated
    // fields.
    const int n = qMin(dataColumns_, q.record().count());
    const size_t from = rows_.size();
    int read = 0;
    while (q.next()) {
        ++read;
        QVariantList values;
        values.reserve(columns_);
        for (int i = 0; i < n; ++i) values.append(q.value(i));
        while (values.size() < columns_) values.append(QVariant());
        addRow(std::move(values));
        lastKey_ = pageKeyOf(rows_.back().get());
    }
    // a bounded fetch that came short, or an unbounded one, read the rest
    if ((limit > 0 && read < limit) || (limit <= 0 && extra.isEmpty())) more_ = false;
    // Rows moved from the unread rest into memory, so the cached count and sums of the rest no
    // longer hold.
    restCount_ = -1;
    restSums_.clear();
    appendView(from, true);
}

// Reads one more page of pageSize_ rows after the last key.
void RecordSet::fetchMore() { fetch({}, pageSize_, {}); }

// A limit of 0 with no extra condition reads the whole rest and clears more_.
void RecordSet::fetchAll() { fetch({}, 0, {}); }

// Only matters while pages remain. The key is added to the exclusion list of restCondition, and
// the cached count and sums are dropped so they are recomputed without this row.
void RecordSet::noteLocalKey(const Row* row) {
    if (!canFetchMore()) return;
    localKeys_.append(pageKeyOf(row));
    restCount_ = -1;
    restSums_.clear();
}

// Prepares rows added from index from on by computing their calculated fields and resolving their
// lookups, then appends the visible ones to the end of the view. Signals are sent only when asked
// for and neither controls are disabled nor a lookup read is in progress.
void RecordSet::appendView(size_t from, bool announce) {
    for (size_t i = from; i < rows_.size(); ++i) calc(rows_[i].get());
    resolveLookups(from);
    indexes_.clear();
    std::vector<Row*> shown;
    for (size_t i = from; i < rows_.size(); ++i)
        if (visible(rows_[i].get())) shown.push_back(rows_[i].get());
    if (shown.empty()) return;
    const int first = int(view_.size());
    const int last = first + int(shown.size()) - 1;
    const bool tell = announce && !disabled_ && !resolving_;
    if (tell) Q_EMIT rowsAboutToBeFetched(first, last);
    view_.insert(view_.end(), shown.begin(), shown.end());
    if (tell) Q_EMIT rowsFetched(first, last);
    // A set that had no current row gets the first one once rows arrive.
    if (current_ < 0 && state_ != Inactive) {
        current_ = 0;
        if (tell) Q_EMIT currentChanged(current_);
    }
}

// Appends every row of q without touching the paging state; returns how many were read, whether or
// not they are visible.
int RecordSet::appendRows(QSqlQuery& q, bool announce) {
    const int n = qMin(dataColumns_, q.record().count());
    const size_t from = rows_.size();
    int read = 0;
    while (q.next()) {
        QVariantList values;
        values.reserve(columns_);
        for (int i = 0; i < n; ++i) values.append(q.value(i));
        while (values.size() < columns_) values.append(QVariant());
        addRow(std::move(values));
        ++read;
    }
    appendView(from, announce);
    return read;
}

// Merges fresh rows by keyField. A key already held updates that row in place, original included;
// a new key is appended. Example: a held row with key 7 and other values is overwritten, and a row
// with key 9 not held is added at the end.
void RecordSet::mergeRows(QSqlQuery& q, const QString& keyField) {
    const int k = checkedField(keyField);
    const int n = qMin(dataColumns_, q.record().count());
    const size_t from = rows_.size();
    const int column = fields_[size_t(k)].column;
    QHash<QString, Row*> heldRows;
    for (size_t i = 0; i < from; ++i)
        if (rows_[i]->status != Deleted) heldRows.insert(keyText(rows_[i]->values.value(column)), rows_[i].get());
    bool changed = false;
    while (q.next()) {
        QVariantList values;
        values.reserve(columns_);
        for (int i = 0; i < n; ++i) values.append(q.value(i));
        while (values.size() < columns_) values.append(QVariant());
        Row* held = heldRows.value(keyText(values.value(column)), nullptr);
        if (!held) {
            addRow(std::move(values));
            continue;
        }
        // Identical rows are left alone, so an unchanged merge causes no reset.
        if (held->values != values) {
            held->values = values;
            held->original = values;
            calc(held);
            changed = true;
        }
    }
    // One reset covers every changed row; it is skipped while a lookup read is under way, so views
    // being painted are not reset.
    if (changed) {
        indexes_.clear();
        if (!resolving_) {
            beginReset();
            endReset();
        }
    }
    appendView(from, true);
}

void RecordSet::adoptRow(const RecordSet& from, int row) {
    // Copies by field name from another set's visible row. Fields that set lacks stay null, and
    // the copy enters as an unmodified row, not as an insert to be written.
    if (!isActive() || row < 0 || row >= from.recordCount()) return;
    QVariantList values(columns_);
    for (const FieldInfo& f : fields_) {
        if (!f.inQuery || f.column < 0) continue;
        const int g = from.fieldIndex(f.def.name);
        if (g >= 0) values[f.column] = from.valueAt(row, g);
    }
    const size_t at = rows_.size();
    addRow(std::move(values));
    appendView(at, true);
}

// For each distinct pairing of lookup set, key field and lookup key (the set's address is part of
// the identity), gathers the distinct non-null key values of the rows from index from on. The
// lookup set then reads them in one call.
void RecordSet::resolveLookups(size_t from) {
    if (from >= rows_.size()) return;
    QSet<QString> asked;
    for (const FieldInfo& f : fields_) {
        if (f.def.kind != FieldKind::Lookup || !f.def.lookupSet || !f.def.lookupSet->readsOnDemand()) continue;
        const QString which = QString::number(quintptr(f.def.lookupSet)) + u'/' + f.def.keyField.toLower() + u'/' +
                              f.def.lookupKey.toLower();
        if (asked.contains(which)) continue;
        asked.insert(which);
        const int k = fieldIndex(f.def.keyField);
        // A key field without a stored column, such as another lookup, cannot supply keys here.
        if (k < 0 || fields_[size_t(k)].column < 0) continue;
        const int column = fields_[size_t(k)].column;
        QVariantList keys;
        QSet<QString> seen;
        for (size_t i = from; i < rows_.size(); ++i) {
            const QVariant v = rows_[i]->values.value(column);
            if (v.isNull() || !v.isValid()) continue;
            const QString t = keyText(v);
            if (seen.contains(t)) continue;
            seen.insert(t);
            keys << v;
        }
        if (!keys.isEmpty()) f.def.lookupSet->resolveKeys(f.def.lookupKey, keys);
    }
}

// Starts the reset that finishOpen or a failure path must end; rows and view are dropped before
// new ones are added.
void RecordSet::startOpen(bool inMemory) {
    beginReset();
    view_.clear();
    rows_.clear();
    insertRow_ = nullptr;
    current_ = -1;
    inMemory_ = inMemory;
}

// Calculated fields are computed before the view is built, so a filter can test them. Views are
// reset before the open hooks run, and details reread last, seeing the new first row.
void RecordSet::finishOpen() {
    state_ = Browse;
    for (auto& r : rows_) calc(r.get());
    rebuildView();
    current_ = view_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = view_.empty();
    endReset();
    Q_EMIT stateChanged();
    if (afterOpen) afterOpen(*this);
    notifyDetails();
}

// Opens from rows already in memory. Each column's type is taken from its first non-null value,
// and a column with only nulls becomes text. Each row must hold at least as many values as there
// are columns.
void RecordSet::openResult(const ResultTable& result) {
    close();
    QList<QMetaType> types;
    for (int c = 0; c < result.columns.size(); ++c) {
        QMetaType t(QMetaType::QString);
        for (const QVariantList& row : result.rows)
            if (!row[c].isNull()) {
                t = row[c].metaType();
                break;
            }
        types << t;
    }
    // In-memory sets never write to the database from post or remove.
    startOpen(true);
    buildFields(result.columns, types);
    for (const QVariantList& row : result.rows) {
        QVariantList values = row;
        while (values.size() < columns_) values.append(QVariant());
        addRow(std::move(values));
    }
    more_ = false;
    resolveLookups(0);
    finishOpen();
}

// Opens an empty in-memory set with one column per declared data field. A declared type overrides
// the text type given here, because buildFields uses the column type only for fields declared
// without one.
void RecordSet::createInMemory() {
    close();
    QStringList columns;
    QList<QMetaType> types;
    for (const FieldDef& d : declared_) {
        if (d.kind != FieldKind::Data) continue;
        columns << d.name;
        types << QMetaType(QMetaType::QString);
    }
    startOpen(true);
    buildFields(columns, types);
    finishOpen();
}

// Ends any edit first, then drops all rows under one reset; closing a closed set does nothing.
void RecordSet::close() {
    if (!isActive()) return;
    if (isEditing()) cancel();
    if (beforeClose) beforeClose(*this);
    beginReset();
    view_.clear();
    rows_.clear();
    insertRow_ = nullptr;
    current_ = -1;
    bof_ = eof_ = true;
    more_ = false;
    state_ = Inactive;
    endReset();
    Q_EMIT stateChanged();
    if (afterClose) afterClose(*this);
    notifyDetails();
}

// The key values of the current row are taken before read replaces the rows. The cursor returns to
// that key only if every key field existed; otherwise it stays on the first row.
void RecordSet::requery(bool keepPosition) {
    QVariantList key;
    if (keepPosition && current_ >= 0)
        for (const QString& k : keyFields_)
            if (hasField(k)) key << value(k);
    checkBrowseMode();
    read();
    if (keepPosition && key.size() == keyFields_.size() && !key.isEmpty()) locate(keyFields_.join(u';'), key);
}

// Rereads the current row from the update table by its original key. Columns the user assigned and
// has not written keep their values, but original takes the stored ones, so a later write compares
// against the current state. Returns false when the row no longer exists.
bool RecordSet::refreshRow() {
    checkBrowseMode();
    if (current_ < 0 || !connection_ || updateTable_.isEmpty()) return false;
    Row* row = view_[size_t(current_)];
    QVariantMap params;
    const QStringList key = rowIsAsRead(row, {}, params);
    QSqlQuery q = connection_->exec(
        QStringLiteral("select * from %1 where %2").arg(updateTable_, key.join(QStringLiteral(" and "))), params);
    if (!q.next()) return false;
    const Returned stored = readReturned(q, returnedColumns(q));
    for (const auto& [column, value] : stored) {
        // a change not written yet stays the clerk's
        const bool pending = column < row->assigned.size() && row->assigned.testBit(column);
        if (!pending) row->values[column] = value;
        row->original[column] = value;
    }
    calc(row);
    if (!disabled_) Q_EMIT rowChanged(current_);
    return true;
}

// Each row gets the next id, which also serves as its bookmark; original starts as a copy of the
// values.
void RecordSet::addRow(QVariantList values) {
    auto row = std::make_unique<Row>();
    row->original = values;
    row->values = std::move(values);
    row->id = nextId_++;
    rows_.push_back(std::move(row));
}

// ----------------------------------------------------------------------------------------
// view and signals

bool RecordSet::visible(const Row* row) const {
    // Deleted rows never show; the row being inserted always shows, even when the filter would
    // hide it.
    if (row->status == Deleted) return false;
    if (!filtered_ || row == insertRow_) return true;
    if (filterExpr_ && !filterExpr_->eval(row->values)) return false;
    if (filterFn_ && !filterFn_(RowView(*this, row->values))) return false;
    return true;
}

// Keeps the cursor on keep when it is still visible; otherwise it is clamped into the new view, or
// -1 when the view is empty.
void RecordSet::rebuildView(Row* keep) {
    view_.clear();
    view_.reserve(rows_.size());
    for (auto& r : rows_)
        if (visible(r.get())) view_.push_back(r.get());
    if (keep) {
        const int i = indexOfRow(keep);
        if (i >= 0) current_ = i;
    }
    if (current_ >= int(view_.size())) current_ = int(view_.size()) - 1;
    if (current_ < 0 && !view_.empty()) current_ = 0;
    indexes_.clear();
}

// Linear search of the view; -1 when the row is hidden or gone.
int RecordSet::indexOfRow(const Row* row) const {
    for (int i = 0; i < int(view_.size()); ++i)
        if (view_[size_t(i)] == row) return i;
    return -1;
}

// Every reset drops the key indexes, since rows may have changed; while controls are disabled,
// only the signals are held back.
void RecordSet::beginReset() {
    indexes_.clear();
    if (!disabled_) Q_EMIT aboutToReset();
}

void RecordSet::endReset() {
    if (disabled_) return;
    Q_EMIT reset();
    // Views learn the cursor after they have rebuilt.
    Q_EMIT currentChanged(current_);
}

void RecordSet::insertIntoView(int at, Row* row) {
    indexes_.clear();
    if (!disabled_) Q_EMIT rowAboutToBeInserted(at);
    view_.insert(view_.begin() + at, row);
    if (!disabled_) Q_EMIT rowInserted(at);
}

void RecordSet::removeFromView(int at) {
    indexes_.clear();
    if (!disabled_) Q_EMIT rowAboutToBeRemoved(at);
    view_.erase(view_.begin() + at);
    if (!disabled_) Q_EMIT rowRemoved(at);
}

// Disabling nests; only the last enable sends a full reset, so views catch up on everything
// changed while they were not told.
void RecordSet::enableControls() {
    if (disabled_ == 0) return;
    if (--disabled_ == 0) {
        Q_EMIT aboutToReset();
        Q_EMIT reset();
        Q_EMIT currentChanged(current_);
    }
}

// ----------------------------------------------------------------------------------------
// values

QVariant RecordSet::rowValue(const Row*, const QVariantList& values, int field) const {
    // A lookup value is taken from the key field's value and then from the lookup set's index;
    // because the key is read through rowValue too, a lookup keyed by another lookup is resolved
    // in turn.
    const FieldInfo& f = fields_[size_t(field)];
    if (f.def.kind == FieldKind::Lookup) {
        if (!f.def.lookupSet) return {};
        const int k = fieldIndex(f.def.keyField);
        if (k < 0) return {};
        const QVariant key = rowValue(nullptr, values, k);
        if (key.isNull()) return {};
        return f.def.lookupSet->lookupIndexed(f.def.lookupKey, key, f.def.lookupResult);
    }
    return f.column >= 0 && f.column < values.size() ? values[f.column] : QVariant();
}

// Built on first use for field k and cached until anything clears indexes_. Rows hidden by the
// filter are included, deleted ones are not, and when two rows share a key text the first in rows_
// is kept.
const QHash<QString, RecordSet::Row*>& RecordSet::keyIndex(int k) const {
    auto it = indexes_.find(k);
    if (it == indexes_.end()) {
        QHash<QString, Row*> index;
        index.reserve(qsizetype(rows_.size()));
        for (auto& row : rows_) {
            if (row->status == Deleted) continue;
            const QString t = keyText(rowValue(row.get(), row->values, k));
            if (!index.contains(t)) index.insert(t, row.get());
        }
        it = indexes_.insert(k, index);
    }
    return *it;
}

bool RecordSet::holdsKey(const QString& keyField, const QVariant& key) const {
    const int k = fieldIndex(keyField);
    // A null key never matches, and neither does a closed set.
    if (k < 0 || !isActive() || key.isNull()) return false;
    return keyIndex(k).contains(keyText(key));
}

// On a miss in a set that reads on demand, the key is read quietly (resolving_ mutes the append
// signals) and the search is repeated. A database error is swallowed, so the value shows blank.
QVariant RecordSet::lookupIndexed(const QString& keyField, const QVariant& key, const QString& resultField) {
    const int k = fieldIndex(keyField);
    const int r = fieldIndex(resultField);
    if (k < 0 || r < 0 || !isActive()) return {};
    Row* row = keyIndex(k).value(keyText(key), nullptr);
    if (!row && readsOnDemand() && !resolving_) {
        // read quietly: views may be painting
        resolving_ = true;
        try {
            resolveKeys(keyField, {key});
        } catch (const DbError&) {
            // shown blank; the next action tells of a lost connection
        }
        resolving_ = false;
        return lookupIndexed(keyField, key, resultField);
    }
    return row ? rowValue(row, row->values, r) : QVariant();
}

// While editing, the current row is read from the edit buffer, so unsaved changes and recalculated
// fields show. An index out of range throws, but no current row gives null.
QVariant RecordSet::value(int field) const {
    if (field < 0 || field >= fieldCount()) throw DataError(QStringLiteral("字段序号越界"));
    if (current_ < 0) return {};
    const Row* row = view_[size_t(current_)];
    return rowValue(row, isEditing() ? buffer_ : row->values, field);
}

QVariant RecordSet::value(const QString& field) const { return value(checkedField(field)); }

// Data fields come from the values as read or last written; calculated and lookup fields have no
// old value and give the current one.
QVariant RecordSet::oldValue(const QString& field) const {
    const int f = checkedField(field);
    if (current_ < 0) return {};
    const Row* row = view_[size_t(current_)];
    const FieldInfo& info = fields_[size_t(f)];
    if (info.def.kind != FieldKind::Data) return rowValue(row, row->values, f);
    return info.column < row->original.size() ? row->original[info.column] : QVariant();
}

// Out-of-range rows or fields give null instead of throwing, so views can ask freely.
QVariant RecordSet::valueAt(int row, int field) const {
    if (row < 0 || row >= int(view_.size()) || field < 0 || field >= fieldCount()) return {};
    const Row* r = view_[size_t(row)];
    return rowValue(r, (row == current_ && isEditing()) ? buffer_ : r->values, field);
}

QString RecordSet::displayText(int row, int field) const {
    const FieldDef& d = fields_[size_t(field)].def;
    return formatValue(valueAt(row, field), d.type, d.format);
}

namespace {

// boundBroken returns a non-empty description when n breaks the field's bounds; the error quotes
// the value as typed.
void checkBounds(const FieldDef& d, double n, const QVariant& typed) {
    const QString broken = boundBroken(d, n);
    if (!broken.isEmpty()) throw DataError(QStringLiteral("“%1”不在允许的范围内（%2）").arg(typed.toString(), broken));
}

}  // namespace

// Turns an input into the field's stored type or throws DataError. A null input stays null but
// keeps its type. Empty text means null for every type except String and Memo, where it stays
// empty text.
QVariant RecordSet::convert(int field, const QVariant& value) const {
    const FieldDef& d = fields_[size_t(field)].def;
    if (value.isNull() || !value.isValid()) return QVariant(value.metaType());
    const bool emptyText = value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty();
    const QString label = d.displayLabel();
    switch (d.type) {
        case FieldType::String:
        case FieldType::Memo: {
            const QString s = value.toString();
            // Size is counted in QString characters, the limit read from varchar(n) or declared.
            if (d.size > 0 && s.size() > d.size)
                throw DataError(QStringLiteral("“%1”最多 %2 个字符").arg(label).arg(d.size));
            return s;
        }
        case FieldType::Integer: {
            if (emptyText) return QVariant();
            bool ok = false;
            // Integers are parsed as doubles and must be whole: "12.0" becomes 12, "12.5" is
            // refused, and so is any magnitude of 9.0e18 or more, which would not fit qint64.
            const double n = value.typeId() == QMetaType::QString ? value.toString().trimmed().toDouble(&ok)
                                                                  : value.toDouble(&ok);
            if (!ok || !qIsFinite(n) || std::abs(n) >= 9.0e18 || n != double(qint64(n)))
                throw DataError(QStringLiteral("“%1”不是有效的整数（%2）").arg(value.toString(), label));
            checkBounds(d, n, value);
            return QVariant(qlonglong(n));
        }
        case FieldType::Float:
        case FieldType::Decimal: {
            if (emptyText) return QVariant();
            bool ok = false;
            const double n = value.typeId() == QMetaType::QString
                                 ? value.toString().trimmed().remove(u',').toDouble(&ok)
                                 : value.toDouble(&ok);
            if (!ok || !qIsFinite(n))
                throw DataError(QStringLiteral("“%1”不是有效的数值（%2）").arg(value.toString(), label));
            // what the column keeps, and what is shown and summed until then
            const double kept = roundDecimals(n, d.decimals);
            checkBounds(d, kept, value);
            return kept;
        }
        case FieldType::Boolean: {
            if (value.typeId() == QMetaType::QString) {
                const QString t = value.toString().trimmed().toLower();
                if (t.isEmpty()) return QVariant();
                // Text maps to 1 or 0, not to a bool; other types go through toBool.
                if (t == QLatin1String("1") || t == QLatin1String("true") || t == QStringLiteral("是")) return 1;
                if (t == QLatin1String("0") || t == QLatin1String("false") || t == QStringLiteral("否")) return 0;
                throw DataError(QStringLiteral("“%1”不是有效的逻辑值（%2）").arg(value.toString(), label));
            }
            return value.toBool() ? 1 : 0;
        }
        case FieldType::Date: {
            if (emptyText) return QVariant();
            QDate date;
            if (value.typeId() == QMetaType::QDate)
                date = value.toDate();
            else if (value.typeId() == QMetaType::QDateTime)
                date = value.toDateTime().date();
            else
                date = parseDate(value.toString().trimmed());
            if (!date.isValid()) throw DataError(QStringLiteral("“%1”不是有效的日期（%2）").arg(value.toString(), label));
            return date;
        }
        case FieldType::DateTime: {
            if (emptyText) return QVariant();
            QDateTime dt;
            if (value.typeId() == QMetaType::QDateTime) {
                dt = value.toDateTime();
            } else if (value.typeId() == QMetaType::QDate) {
                dt = value.toDate().startOfDay();
            } else {
                const QString t = value.toString().trimmed();
                // Text is tried as ISO first, then as "yyyy-M-d h:m:s", then as a plain date taken
                // at the start of its day.
                dt = QDateTime::fromString(t, Qt::ISODate);
                if (!dt.isValid()) dt = QDateTime::fromString(t, QStringLiteral("yyyy-M-d h:m:s"));
                if (!dt.isValid()) {
                    const QDate d = parseDate(t);
                    if (d.isValid()) dt = d.startOfDay();
                }
            }
            if (!dt.isValid())
                throw DataError(QStringLiteral("“%1”不是有效的日期时间（%2）").arg(value.toString(), label));
            return dt;
        }
        case FieldType::Time: {
            if (emptyText) return QVariant();
            const QTime t = value.typeId() == QMetaType::QTime ? value.toTime()
                                                               : QTime::fromString(value.toString().trimmed());
            if (!t.isValid()) throw DataError(QStringLiteral("“%1”不是有效的时间（%2）").arg(value.toString(), label));
            return t;
        }
        case FieldType::Blob: return value.toByteArray();
        case FieldType::Unknown: return value;
    }
    return value;
}

void RecordSet::setValue(const QString& field, const QVariant& value) { setValue(checkedField(field), value); }

// The checks run in order: editing, a data field, not read-only, then conversion and the validate
// hook, either of which may throw before buffer_ changes. Only after that are the value stored and
// its column marked as assigned.
void RecordSet::setValue(int field, const QVariant& v) {
    if (!isEditing()) throw DataError(QStringLiteral("数据集不在编辑状态"));
    FieldInfo& f = fields_[size_t(field)];
    if (f.def.kind != FieldKind::Data) throw DataError(QStringLiteral("字段“%1”不能修改").arg(f.def.displayLabel()));
    if (f.def.readOnly) throw DataError(QStringLiteral("字段“%1”不能修改").arg(f.def.displayLabel()));
    const QVariant converted = convert(field, v);
    if (f.def.validate) f.def.validate(*this, converted);
    buffer_[f.column] = converted;
    bufferAssigned_.setBit(f.column);
    modified_ = true;
    // A new key for a lookup read on demand is fetched now, once per lookup set, so the lookup
    // shows as soon as the row repaints.
    if (!converted.isNull()) {
        // the row a list read on demand lacks is read before the row is shown
        QSet<RecordSet*> asked;
        for (const FieldInfo& l : fields_)
            if (l.def.kind == FieldKind::Lookup && l.def.lookupSet && l.def.lookupSet->readsOnDemand() &&
                !asked.contains(l.def.lookupSet) && l.def.keyField.compare(f.def.name, Qt::CaseInsensitive) == 0) {
                asked.insert(l.def.lookupSet);
                l.def.lookupSet->resolveKeys(l.def.lookupKey, {converted});
            }
    }
    // Calculated fields are recomputed on the buffer before views hear of the change.
    calcBuffer();
    if (!disabled_) {
        Q_EMIT rowChanged(current_);
        Q_EMIT fieldChanged(field);
    }
    // The changed hook runs last, after the value is stored and signalled.
    if (f.def.changed) f.def.changed(*this);
}

void RecordSet::calc(Row* row) {
    // Skipped when there is no hook or no calculated slot, so sets without calculated fields pay
    // nothing.
    if (!onCalcFields || columns_ == dataColumns_) return;
    CalcRow r(*this, row->values);
    onCalcFields(r);
}

void RecordSet::calcBuffer() {
    if (!onCalcFields || columns_ == dataColumns_) return;
    CalcRow r(*this, buffer_);
    onCalcFields(r);
}

// ----------------------------------------------------------------------------------------
// cursor

void RecordSet::setCurrent(int row, bool forceScrollHooks) {
    // Moving to the row already current does nothing unless the scroll hooks are forced. Details
    // reread before afterScroll, so the hook sees them current.
    if (row == current_ && !forceScrollHooks) return;
    if (beforeScroll) beforeScroll(*this);
    current_ = row;
    if (!disabled_) Q_EMIT currentChanged(current_);
    notifyDetails();
    if (afterScroll) afterScroll(*this);
}

void RecordSet::scrollTo(int row) {
    // Ends any edit first (post if modified, else cancel), then clamps the row into the view.
    if (!isActive()) return;
    checkBrowseMode();
    if (view_.empty()) return;
    setCurrent(qBound(0, row, int(view_.size()) - 1));
}

// The flags are set after the move because scrollTo does not touch them; eof is true here only for
// an empty view.
void RecordSet::first() {
    scrollTo(0);
    bof_ = true;
    eof_ = view_.empty();
}

void RecordSet::last() {
    // All remaining pages are read so the last row is the query's last, not the last page's.
    if (canFetchMore()) {
        checkBrowseMode();
        fetchAll();
    }
    scrollTo(int(view_.size()) - 1);
    eof_ = true;
    bof_ = view_.empty();
}

void RecordSet::next() {
    checkBrowseMode();
    // Reaching the end with pages left reads one more page before deciding whether there is a next
    // row.
    if (current_ + 1 >= int(view_.size()) && canFetchMore()) fetchMore();
    if (current_ + 1 < int(view_.size())) {
        scrollTo(current_ + 1);
        bof_ = eof_ = false;
    } else {
        eof_ = true;
        bof_ = view_.empty();
    }
}

void RecordSet::prior() {
    checkBrowseMode();
    if (current_ > 0) {
        scrollTo(current_ - 1);
        bof_ = eof_ = false;
    } else {
        bof_ = true;
        eof_ = view_.empty();
    }
}

// The target row object is captured before the edit ends, because cancelling an insert removes a
// row and shifts later rows up by one. Returns whether the cursor really arrived.
bool RecordSet::moveTo(int row) {
    if (row < 0 || row >= int(view_.size())) return false;
    // leaving the edited row may drop it (a cancelled insert) and shift the rows after it
    const Row* target = view_[size_t(row)];
    checkBrowseMode();
    const int at = indexOfRow(target);
    if (at < 0) return false;
    scrollTo(at);
    bof_ = eof_ = false;
    return current_ == at;
}

namespace {
// Null only matches null. When either side is text, PartialKey means a prefix match. Otherwise
// values compare through compareValues, which ignores case, and two strings must also be equal
// exactly unless CaseInsensitive is given. Example: "Abc" against "abc" fails without the option,
// while an integer 5 against the text "5" matches.
bool matches(const QVariant& have, const QVariant& want, int options) {
    if (want.isNull()) return have.isNull();
    if (have.isNull()) return false;
    const bool text = have.typeId() == QMetaType::QString || want.typeId() == QMetaType::QString;
    if (text) {
        const Qt::CaseSensitivity cs = (options & RecordSet::CaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
        const QString h = have.toString(), w = want.toString();
        if (options & RecordSet::PartialKey) return h.startsWith(w, cs);
        if (compareValues(have, want) != 0) return false;  // numbers typed as text compare as numbers
        return cs == Qt::CaseInsensitive || h == w || have.typeId() != QMetaType::QString ||
               want.typeId() != QMetaType::QString;
    }
    return compareValues(have, want) == 0;
}
}  // namespace

// Moves the cursor to the first visible row whose fields all match. When nothing matches and pages
// remain, more rows are read and only the newly read rows are searched.
bool RecordSet::locate(const QString& fields, const QVariantList& values, int options) {
    const QStringList names = fields.split(u';', Qt::SkipEmptyParts);
    QList<int> idx;
    for (const QString& n : names) idx << checkedField(n.trimmed());
    // Field names and values pair up by position; a count mismatch throws before the cursor moves.
    if (idx.size() != values.size()) throw DataError(QStringLiteral("定位的字段与值个数不符"));
    checkBrowseMode();
    auto search = [&](int from) {
        for (int r = from; r < int(view_.size()); ++r) {
            bool all = true;
            for (int i = 0; i < idx.size() && all; ++i) all = matches(valueAt(r, idx[i]), values[i], options);
            if (all) {
                scrollTo(r);
                bof_ = eof_ = false;
                return true;
            }
        }
        return false;
    };
    if (search(0)) return true;
    if (!canFetchMore()) return false;
    const int from = int(view_.size());
    // a key is in the pages up to it
    if (idx.size() == 1 && options == NoOptions && !values[0].isNull() && pageKeys_.size() == 1 &&
        names[0].trimmed().compare(pageKeys_[0], Qt::CaseInsensitive) == 0)
        fetch(QStringLiteral(" and tessor_page.%1 <= :tessor_upto").arg(pageKeys_[0]), 0,
              {{QStringLiteral("tessor_upto"), values[0]}});
    else
        fetchAll();
    return search(from);
}

// Like locate, but returns a field of the matching row without moving the cursor. A null result
// means either no match or a matching row whose result is null.
QVariant RecordSet::lookup(const QString& keyFields, const QVariantList& values, const QString& resultField) const {
    const QStringList names = keyFields.split(u';', Qt::SkipEmptyParts);
    QList<int> idx;
    for (const QString& n : names) idx << checkedField(n.trimmed());
    const int result = checkedField(resultField);
    if (idx.size() != values.size()) throw DataError(QStringLiteral("定位的字段与值个数不符"));
    auto search = [&](int from) -> QVariant {
        for (int r = from; r < int(view_.size()); ++r) {
            bool all = true;
            for (int i = 0; i < idx.size() && all; ++i) all = matches(valueAt(r, idx[i]), values[i], NoOptions);
            if (all) return valueAt(r, result);
        }
        return {};
    };
    const QVariant found = search(0);
    if (!found.isNull() || !canFetchMore()) return found;
    const int from = int(view_.size());
    const_cast<RecordSet*>(this)->fetchAll();  // reading on is not a change of the set
    return search(from);
}

// A bookmark is the row's id, which survives view rebuilds and filtering; 0 when there is no
// current row.
Bookmark RecordSet::bookmark() const { return current_ >= 0 ? view_[size_t(current_)]->id : 0; }

bool RecordSet::gotoBookmark(Bookmark b) {
    checkBrowseMode();  // before the search: leaving the edited row may shift the rows
    // Only visible rows are searched, so the bookmark of a row hidden by the filter or deleted
    // gives false.
    for (int r = 0; r < int(view_.size()); ++r)
        if (view_[size_t(r)]->id == b) {
            scrollTo(r);
            bof_ = eof_ = false;
            return true;
        }
    return false;
}

// ----------------------------------------------------------------------------------------
// states

void RecordSet::checkBrowseMode() {
    // Any edit is ended: posted when something was set, cancelled otherwise. A failing post throws
    // and leaves the set editing.
    if (!isEditing()) return;
    if (modified_)
        post();
    else
        cancel();
}

// Editing an empty view starts an insert instead. The buffer starts as a copy of the row, with no
// column marked as assigned.
void RecordSet::edit() {
    if (!isActive()) throw DataError(QStringLiteral("数据集没有打开"));
    if (isEditing()) return;
    if (view_.empty()) {
        insert();
        return;
    }
    if (beforeEdit) beforeEdit(*this);
    Row* row = view_[size_t(current_)];
    buffer_ = row->values;
    bufferAssigned_ = QBitArray(columns_);
    modified_ = false;
    state_ = Edit;
    Q_EMIT stateChanged();
    if (afterEdit) afterEdit(*this);
}

// A new empty row is inserted before the current row, in both rows_ and the view, or at the end
// when there is no current row. Example: with view A, B, C and the cursor on B (index 1), the new
// row takes index 1 and B moves to 2.
void RecordSet::insert() {
    if (!isActive()) throw DataError(QStringLiteral("数据集没有打开"));
    checkBrowseMode();
    if (beforeInsert) beforeInsert(*this);
    if (beforeScroll) beforeScroll(*this);
    auto row = std::make_unique<Row>();
    row->values = QVariantList(columns_);
    row->id = nextId_++;
    row->status = Inserted;
    Row* raw = row.get();
    // before the current row, or at the end
    const int at = current_ < 0 ? int(view_.size()) : current_;
    auto pos = rows_.end();
    if (at < int(view_.size())) {
        for (auto it = rows_.begin(); it != rows_.end(); ++it)
            if (it->get() == view_[size_t(at)]) {
                pos = it;
                break;
            }
    }
    rows_.insert(pos, std::move(row));
    insertRow_ = raw;
    buffer_ = raw->values;
    bufferAssigned_ = QBitArray(columns_);
    modified_ = false;
    state_ = Insert;
    insertIntoView(at, raw);
    current_ = at;
    bof_ = eof_ = false;
    // onNewRecord may fill defaults through setValue, since the set is already in Insert state
    // with the buffer ready.
    if (onNewRecord) onNewRecord(*this);
    calcBuffer();
    Q_EMIT stateChanged();
    if (!disabled_) Q_EMIT currentChanged(current_);
    notifyDetails();
    if (afterInsert) afterInsert(*this);
    if (afterScroll) afterScroll(*this);
}

// Placing the cursor past the last row makes insert put the new row at the end. If insert throws
// before editing starts, the cursor goes back, clamped to the view.
void RecordSet::append() {
    if (!isActive()) throw DataError(QStringLiteral("数据集没有打开"));
    checkBrowseMode();
    // an insert at the end: put the cursor past the last row first
    const int saved = current_;
    current_ = int(view_.size());
    try {
        insert();
    } catch (...) {
        if (!isEditing()) current_ = qMin(saved, int(view_.size()) - 1);
        throw;
    }
}

// Required data fields are checked on the buffer first. The row is written at once only when the
// set is neither cached nor in memory and has an update table. A failing write goes to
// onPostError, which may retry, abort quietly (Abort) or let the error through, leaving the set in
// edit state.
void RecordSet::post() {
    if (!isEditing()) return;
    if (beforePost) beforePost(*this);
    for (const FieldInfo& f : fields_)
        if (f.def.required && f.def.kind == FieldKind::Data && blank(buffer_[f.column]))
            throw DataError(QStringLiteral("“%1”不能为空").arg(f.def.displayLabel()));
    Row* row = view_[size_t(current_)];
    const bool inserting = state_ == Insert;
    Returned returned;
    if (!cached_ && !inMemory_ && !updateTable_.isEmpty()) {
        for (;;) {
            try {
                writeRow(row, buffer_, bufferAssigned_, inserting, &returned);
                break;
            } catch (const DbError& e) {
                const ErrorAction a = onPostError ? onPostError(*this, e) : ErrorAction::Fail;
                if (a == ErrorAction::Retry) continue;
                if (a == ErrorAction::Abort) throw Abort{};
                throw;
            }
        }
    }
    row->values = buffer_;
    // A cached set accumulates assigned columns across posts and marks an edited row Modified only
    // if something was set. A row already Inserted or Modified keeps its status.
    if (cached_ && !inMemory_) {
        if (row->assigned.size() != columns_) row->assigned = QBitArray(columns_);
        row->assigned |= bufferAssigned_;
        if (!inserting && row->status == Unmodified && modified_) row->status = Modified;
        row->status = inserting ? Inserted : row->status;
    } else {
        // Values the database returned, such as defaults and generated keys, replace the buffer's,
        // and original is reset so the next write compares against the stored row.
        mergeReturned(row, returned);
        row->original = row->values;
        row->assigned = QBitArray();
        row->status = Unmodified;
    }
    calc(row);
    // A posted insert in a paged set is remembered so later pages do not bring it again.
    if (inserting) noteLocalKey(row);
    insertRow_ = nullptr;
    state_ = Browse;
    modified_ = false;
    buffer_.clear();
    indexes_.clear();
    // A posted row the filter now rejects leaves the view; the cursor stays at the same index,
    // clamped to the new end.
    if (filtered_) {
        const int before = current_;
        if (!visible(row)) {
            removeFromView(before);
            if (current_ >= int(view_.size())) current_ = int(view_.size()) - 1;
            if (!disabled_) Q_EMIT currentChanged(current_);
        }
    }
    if (!disabled_ && current_ >= 0) Q_EMIT rowChanged(current_);
    Q_EMIT stateChanged();
    if (afterPost) afterPost(*this);
    notifyDetails();
}

// Cancelling an insert removes the unsaved row from both the view and rows_. Cancelling an edit
// only drops the buffer, and views repaint the row from its stored values.
void RecordSet::cancel() {
    if (!isEditing()) return;
    if (beforeCancel) beforeCancel(*this);
    const bool inserting = state_ == Insert;
    state_ = Browse;
    modified_ = false;
    buffer_.clear();
    if (inserting && insertRow_) {
        const int at = indexOfRow(insertRow_);
        if (at >= 0) removeFromView(at);
        for (auto it = rows_.begin(); it != rows_.end(); ++it)
            if (it->get() == insertRow_) {
                rows_.erase(it);
                break;
            }
        insertRow_ = nullptr;
        if (current_ >= int(view_.size())) current_ = int(view_.size()) - 1;
        if (!disabled_) Q_EMIT currentChanged(current_);
    } else if (current_ >= 0 && !disabled_) {
        Q_EMIT rowChanged(current_);
    }
    Q_EMIT stateChanged();
    if (afterCancel) afterCancel(*this);
    // Only an insert moved the details to a new row, so only then do they reread.
    if (inserting) notifyDetails();
}

// Removing during an insert just cancels it; otherwise any edit ends first, then the current row
// is deleted at once or marked for applyUpdates.
void RecordSet::remove() {
    if (!isActive()) throw DataError(QStringLiteral("数据集没有打开"));
    if (state_ == Insert) {
        cancel();
        return;
    }
    checkBrowseMode();
    if (view_.empty()) throw DataError(QStringLiteral("没有可删除的记录"));
    if (beforeDelete) beforeDelete(*this);
    if (beforeScroll) beforeScroll(*this);
    Row* row = view_[size_t(current_)];
    // An immediate delete follows the same retry, abort or fail choice as post, through
    // onDeleteError.
    if (!cached_ && !inMemory_ && !updateTable_.isEmpty()) {
        for (;;) {
            try {
                writeDelete(row);
                break;
            } catch (const DbError& e) {
                const ErrorAction a = onDeleteError ? onDeleteError(*this, e) : ErrorAction::Fail;
                if (a == ErrorAction::Retry) continue;
                if (a == ErrorAction::Abort) throw Abort{};
                throw;
            }
        }
    }
    const int at = current_;
    removeFromView(at);
    // A cached row that was never written is simply dropped; one that exists in the database is
    // kept as Deleted until applyUpdates.
    if (cached_ && !inMemory_ && row->status != Inserted) {
        row->status = Deleted;
    } else {
        for (auto it = rows_.begin(); it != rows_.end(); ++it)
            if (it->get() == row) {
                rows_.erase(it);
                break;
            }
    }
    // The cursor stays at the same index, moving to the new last row when the removed row was
    // last; -1 when the view is now empty.
    current_ = qMin(at, int(view_.size()) - 1);
    eof_ = view_.empty();
    bof_ = view_.empty();
    if (!disabled_) Q_EMIT currentChanged(current_);
    if (afterDelete) afterDelete(*this);
    notifyDetails();
    if (afterScroll) afterScroll(*this);
}

// ----------------------------------------------------------------------------------------
// writing back

const QStringList& RecordSet::tableColumns() {
    if (!tableColumnsRead_) {
        if (!connection_) throw DataError(QStringLiteral("数据集没有数据库连接"));
        // the columns of a table do not change while the program runs
        static QHash<QString, QStringList> known;
        const QString key = connection_->params().host + u'/' + QString::number(connection_->params().port) + u'/' +
                            connection_->database().toLower() + u'/' + updateTable_.toLower();
        if (const auto it = known.constFind(key); it != known.cend()) {
            tableColumns_ = *it;
            tableColumnsRead_ = true;
            return tableColumns_;
        }
        QSqlQuery q = connection_->exec(
            QStringLiteral("select a.attname from pg_attribute a where a.attrelid = :t::regclass and a.attnum > 0 "
                           "and not a.attisdropped and a.attidentity <> 'a' and a.attgenerated = ''"),
            {{QStringLiteral("t"), updateTable_}});
        tableColumns_.clear();
        while (q.next()) tableColumns_ << q.value(0).toString().toLower();
        tableColumnsRead_ = true;
        known.insert(key, tableColumns_);
    }
    return tableColumns_;
}

// Which fields a write sends: only writable data fields that exist in the table. An insert sends
// those assigned a non-null value, leaving the rest to table defaults. An update sends those
// assigned or differing from original, so assigning an unchanged value still writes it.
QStringList RecordSet::writableColumns(const Row* row, const QVariantList& values, const QBitArray& assigned,
                                       bool inserting) {
    const QStringList& table = tableColumns();
    QStringList cols;
    for (const FieldInfo& f : fields_) {
        if (f.def.kind != FieldKind::Data || f.def.readOnly || f.def.dbMaintained || f.column < 0) continue;
        if (!table.contains(f.def.name.toLower())) continue;
        const bool set = f.column < assigned.size() && assigned.testBit(f.column);
        if (inserting) {
            if (set && !values[f.column].isNull()) cols << f.def.name;
        } else {
            const bool changed = f.column < row->original.size() && values[f.column] != row->original[f.column];
            if (set || changed) cols << f.def.name;
        }
    }
    return cols;
}

// Maps each result column to the row slot of the data field of that name, or -1 for columns with
// no stored data field.
QList<int> RecordSet::returnedColumns(const QSqlQuery& q) const {
    QList<int> map;
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i) {
        const int f = fieldIndex(rec.fieldName(i));
        const bool data = f >= 0 && fields_[size_t(f)].def.kind == FieldKind::Data && fields_[size_t(f)].column >= 0;
        map << (data ? fields_[size_t(f)].column : -1);
    }
    return map;
}

RecordSet::Returned RecordSet::readReturned(QSqlQuery& q, const QList<int>& columns) {
    Returned r;
    r.reserve(columns.size());
    // Pairs each mapped slot with the value at the result's current position; the query must
    // already be on a row.
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i] >= 0) r.append({columns[i], q.value(i)});
    return r;
}

// Builds an insert or update with bound parameters. "returning *" lets server-side values flow
// back into the row. An update with nothing to write returns without running a query and leaves
// *returned untouched.
void RecordSet::writeRow(const Row* row, const QVariantList& values, const QBitArray& assigned, bool inserting,
                         Returned* returned) {
    if (!connection_) throw DataError(QStringLiteral("数据集没有数据库连接"));
    QVariantMap params;
    const QStringList cols = writableColumns(row, values, assigned, inserting);
    for (const QString& c : cols) checkIdentifier(c);
    QString sql;
    if (inserting) {
        if (cols.isEmpty()) {
            // An insert with nothing assigned lets every column take its default.
            sql = QStringLiteral("insert into %1 default values returning *").arg(updateTable_);
        } else {
            QStringList holders;
            for (int i = 0; i < cols.size(); ++i) {
                holders << QStringLiteral(":p%1").arg(i);
                params.insert(QStringLiteral("p%1").arg(i), values[fields_[size_t(fieldIndex(cols[i]))].column]);
            }
            sql = QStringLiteral("insert into %1 (%2) values (%3) returning *")
                      .arg(updateTable_, cols.join(QStringLiteral(", ")), holders.join(QStringLiteral(", ")));
        }
    } else {
        if (cols.isEmpty()) return;  // nothing changed
        QStringList sets, where;
        for (int i = 0; i < cols.size(); ++i) {
            sets << QStringLiteral("%1 = :p%2").arg(cols[i]).arg(i);
            params.insert(QStringLiteral("p%1").arg(i), values[fields_[size_t(fieldIndex(cols[i]))].column]);
        }
        where = rowIsAsRead(row, cols, params);
        sql = QStringLiteral("update %1 set %2 where %3 returning *")
                  .arg(updateTable_, sets.join(QStringLiteral(", ")), where.join(QStringLiteral(" and ")));
    }
    QSqlQuery q = connection_->exec(sql, params);
    // An update that touched no row means the row changed or vanished since it was read; conflict
    // tells which and throws.
    if (!q.next()) {
        if (inserting) throw DataError(QStringLiteral("插入的记录未返回"));
        conflict(row);
    }
    if (returned) *returned = readReturned(q, returnedColumns(q));
}

// Builds the conditions that match the row only as it was read. The key fields use their original
// values, and each written column must still hold its old value. Nulls compare equal through "is
// not distinct from", so an update finds no row once another writer changed any of those columns.
QStringList RecordSet::rowIsAsRead(const Row* row, const QStringList& columns, QVariantMap& params) {
    QStringList where;
    for (int i = 0; i < keyFields_.size(); ++i) {
        const int f = checkedField(keyFields_[i]);
        checkIdentifier(keyFields_[i]);
        const QVariant key = row->original.value(fields_[size_t(f)].column);
        // A row whose original key is null cannot be found again, so the write is refused.
        if (key.isNull()) throw DataError(QStringLiteral("无法定位要保存的记录"));
        where << QStringLiteral("%1 = :k%2").arg(keyFields_[i]).arg(i);
        params.insert(QStringLiteral("k%1").arg(i), key);
    }
    for (int i = 0; i < columns.size(); ++i) {
        const QVariant old = row->original.value(fields_[size_t(fieldIndex(columns[i]))].column);
        // numeric columns arrive as doubles: compared as the nearest doubles on both sides
        where << (old.typeId() == QMetaType::Double ? QStringLiteral("%1::float8 is not distinct from :o%2::float8")
                                                     : QStringLiteral("%1 is not distinct from :o%2"))
                         .arg(columns[i])
                         .arg(i);
        params.insert(QStringLiteral("o%1").arg(i), old);
    }
    return where;
}

// Always throws WriteConflict. A second query by key alone decides whether the row was deleted or
// only changed.
void RecordSet::conflict(const Row* row) {
    QVariantMap params;
    const QStringList key = rowIsAsRead(row, {}, params);
    const bool gone = !connection_
                           ->exec(QStringLiteral("select 1 from %1 where %2")
                                      .arg(updateTable_, key.join(QStringLiteral(" and "))),
                                  params)
                           .next();
    throw WriteConflict(gone);
}

// The delete must match the key and the old value of every writable column, so a row changed by
// someone else is not deleted; no matching row ends in conflict.
void RecordSet::writeDelete(const Row* row) {
    if (!connection_) throw DataError(QStringLiteral("数据集没有数据库连接"));
    QVariantMap params;
    QStringList columns;
    const QStringList& table = tableColumns();
    for (const FieldInfo& f : fields_)
        if (f.def.kind == FieldKind::Data && !f.def.readOnly && !f.def.dbMaintained && f.column >= 0 &&
            table.contains(f.def.name.toLower()))
            columns << f.def.name;
    for (const QString& c : columns) checkIdentifier(c);
    const QStringList where = rowIsAsRead(row, columns, params);
    QSqlQuery q = connection_->exec(
        QStringLiteral("delete from %1 where %2 returning 1").arg(updateTable_, where.join(QStringLiteral(" and "))),
        params);
    if (!q.next()) conflict(row);
}

void RecordSet::mergeReturned(Row* row, const Returned& returned) {
    // Slots not returned keep their values.
    for (const auto& [column, value] : returned) row->values[column] = value;
}

// Consecutive inserts with the same columns go as one statement; when it fails the
// rows are sent one by one to find the one at fault.
void RecordSet::insertBatch(const std::vector<Row*>& rows, const QStringList& cols, Row** failing) {
    // A batch of one, or one with no columns, goes straight to the row-by-row path.
    if (rows.empty()) return;
    if (rows.size() > 1 && !cols.isEmpty()) {
        for (const QString& c : cols) checkIdentifier(c);
        QList<int> columns;
        for (const QString& c : cols) columns << fields_[size_t(fieldIndex(c))].column;
        QString sql = QStringLiteral("insert into %1 (%2) values ").arg(updateTable_, cols.join(QStringLiteral(", ")));
        sql.reserve(sql.size() + qsizetype(rows.size()) * 16 * columns.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            sql += i ? QStringLiteral(", (") : QStringLiteral("(");
            for (int k = 0; k < columns.size(); ++k) {
                if (k) sql += QStringLiteral(", ");
                // Values are written as SQL literals rather than parameters, one row tuple per
                // row.
                sql += connection_->literal(rows[i]->values[columns[k]]);
            }
            sql += u')';
        }
        sql += QStringLiteral(" returning *");
        // The savepoint confines a failed batch to itself, so the rows can be retried one by one
        // within the outer transaction.
        Savepoint sp(*connection_);
        try {
            QSqlQuery q = connection_->exec(sql);
            const QList<int> map = returnedColumns(q);
            for (Row* r : rows) {
                // Results are taken to come back in the order the rows were listed; fewer results
                // than rows count as a failure.
                if (!q.next()) throw DataError(QStringLiteral("插入的记录未返回"));
                r->returned = readReturned(q, map);
            }
            sp.commit();
            return;
        } catch (const DbError&) {
            sp.rollback();
        }
    }
    // failing always names the row being written, so an error from this path points at the row at
    // fault.
    for (Row* r : rows) {
        *failing = r;
        writeRow(r, r->values, r->assigned, true, &r->returned);
    }
}

// Uses the 1-based position in the view; rows not in the view, such as deleted ones, get a fixed
// label.
QString RecordSet::rowLabel(const Row* row) const {
    const int i = indexOfRow(row);
    return i >= 0 ? QStringLiteral("第 %1 行").arg(i + 1) : QStringLiteral("已删除的行");
}

// Writes every pending row inside one savepoint: deletes first, then modified and inserted rows in
// row order, with runs of inserts that send the same columns batched. Row statuses stay as they
// are; after success commitUpdates must follow to fold in the returned values. On failure
// everything is rolled back and the error names the failing row.
void RecordSet::applyUpdates() {
    if (!connection_ || updateTable_.isEmpty()) throw DataError(QStringLiteral("数据集没有可写回的表"));
    checkBrowseMode();
    for (auto& r : rows_) r->returned.clear();
    Row* failing = nullptr;
    Savepoint sp(*connection_);
    try {
        for (auto& r : rows_)
            if (r->status == Deleted) {
                failing = r.get();
                writeDelete(r.get());
            }
        std::vector<Row*> batch;
        QStringList batchCols;
        auto flush = [&] {
            insertBatch(batch, batchCols, &failing);
            batch.clear();
        };
        for (auto& r : rows_) {
            // A modified row ends the current insert run, so the rows are written in order.
            if (r->status == Modified) {
                flush();
                failing = r.get();
                writeRow(r.get(), r->values, r->assigned, false, &r->returned);
            } else if (r->status == Inserted) {
                const QStringList cols = writableColumns(r.get(), r->values, r->assigned, true);
                // A change in the insert columns starts a new batch.
                if (!batch.empty() && cols != batchCols) flush();
                batchCols = cols;
                batch.push_back(r.get());
                // A run of one insert names its row; in a longer run the row at fault is known
                // only after insertBatch falls back to single rows.
                failing = batch.size() == 1 ? r.get() : nullptr;
            }
        }
        flush();
        sp.commit();
    } catch (const DbError& e) {
        sp.rollback();
        for (auto& r : rows_) r->returned.clear();
        const QString where = failing ? QStringLiteral("（%1）").arg(rowLabel(failing)) : QString();
        // The error is rethrown with the row label added, keeping the conflict's kind or the SQL
        // state.
        if (const auto* c = dynamic_cast<const WriteConflict*>(&e)) throw WriteConflict(c->deleted(), where);
        throw DbError(e.message() + where, e.sqlState());
    }
}

// Finishes a successful applyUpdates: deleted rows are dropped for good, and returned values are
// merged and recalculated. Every row then counts as just read, and the view is rebuilt around the
// row that was current.
void RecordSet::commitUpdates() {
    Row* cur = current_ >= 0 ? view_[size_t(current_)] : nullptr;
    for (auto it = rows_.begin(); it != rows_.end();) {
        Row* r = it->get();
        if (r->status == Deleted) {
            it = rows_.erase(it);
            continue;
        }
        if (r->status != Unmodified) {
            mergeReturned(r, r->returned);
            calc(r);
            r->original = r->values;
            r->assigned = QBitArray();
            r->status = Unmodified;
        }
        r->returned.clear();
        ++it;
    }
    beginReset();
    rebuildView(cur);
    endReset();
}

// Drops every change not yet applied: inserts vanish and other rows return to their original
// values. Slots for calculated fields are padded back and recomputed, and the cursor stays on its
// row unless that row was an insert.
void RecordSet::cancelUpdates() {
    if (isEditing()) cancel();
    Row* cur = current_ >= 0 ? view_[size_t(current_)] : nullptr;
    for (auto it = rows_.begin(); it != rows_.end();) {
        Row* r = it->get();
        if (r->status == Inserted) {
            if (r == cur) cur = nullptr;
            it = rows_.erase(it);
            continue;
        }
        if (r->status != Unmodified) {
            r->values = r->original;
            while (r->values.size() < columns_) r->values.append(QVariant());
            calc(r);
            r->assigned = QBitArray();
            r->status = Unmodified;
        }
        r->returned.clear();
        ++it;
    }
    beginReset();
    rebuildView(cur);
    endReset();
}

RecordSet::UpdateStatus RecordSet::updateStatus() const { return updateStatusAt(current_); }

// Out-of-range rows count as unmodified; the current row in Insert state reports Inserted even
// before it is posted.
RecordSet::UpdateStatus RecordSet::updateStatusAt(int row) const {
    if (row < 0 || row >= int(view_.size())) return Unmodified;
    if (row == current_ && state_ == Insert) return Inserted;
    return view_[size_t(row)]->status;
}

bool RecordSet::hasPendingUpdates() const { return pendingCount() > 0; }

// Counts rows not yet applied; the insert still being edited is left out until posted.
int RecordSet::pendingCount() const {
    int n = 0;
    for (const auto& r : rows_)
        if (r->status != Unmodified && r.get() != insertRow_) ++n;
    return n;
}

// ----------------------------------------------------------------------------------------
// master-detail

void RecordSet::setMaster(RecordSet* master) {
    if (master_) master_->details_.removeAll(this);
    master_ = master;
    if (master_) master_->details_.append(this);
}

// From now on the set follows its master, starting with an immediate reread.
void RecordSet::attach() {
    attached_ = true;
    refreshFromMaster();
}

// Iterates a copy, because a detail's refresh may close or reopen sets and change the list.
void RecordSet::notifyDetails() {
    const QList<RecordSet*> details = details_;
    for (RecordSet* d : details) d->refreshFromMaster();
}

// Every placeholder in the query that names a master field takes the master's current value, then
// the set rereads. A closed master closes the detail instead.
void RecordSet::refreshFromMaster() {
    if (!master_ || !attached_) return;
    if (!master_->isActive()) {
        close();
        return;
    }
    for (const QString& name : Connection::placeholderNames(sql_))
        if (master_->hasField(name)) params_.insert(name, master_->value(name));
    read();
}

// ----------------------------------------------------------------------------------------
// filter, aggregates

void RecordSet::setFilter(const QString& expression) {
    if (expression.trimmed().isEmpty()) {
        filterExpr_.reset();
    } else {
        filterExpr_ = FilterExpr::parse(expression, [this](const QString& name) {
            const int f = fieldIndex(name);
            if (f < 0) return -1;
            const FieldInfo& info = fields_[size_t(f)];
            return info.def.kind == FieldKind::Lookup ? -1 : info.column;
        });
    }
    // Changing the filter while filtering is on rebuilds the view at once.
    if (filtered_) setFiltered(true);
}

void RecordSet::setFilterFunction(std::function<bool(const RowView&)> predicate) {
    // The function filter works alongside the expression filter; a row must pass both.
    filterFn_ = std::move(predicate);
    if (filtered_) setFiltered(true);
}

// Turning filtering on reads all remaining pages first, so the filter judges every row rather than
// the loaded pages only.
void RecordSet::setFiltered(bool on) {
    checkBrowseMode();
    if (on && canFetchMore()) fetchAll();  // the filter sees every row
    filtered_ = on;
    if (!isActive()) return;
    // The cursor is kept on its row if the row is still visible; otherwise it moves to the first
    // row, and details follow.
    Row* cur = current_ >= 0 ? view_[size_t(current_)] : nullptr;
    beginReset();
    current_ = -1;
    rebuildView(cur);
    bof_ = true;
    eof_ = view_.empty();
    endReset();
    notifyDetails();
}

// Sums the visible rows held, and when pages remain adds the unread rest summed by the server,
// cached per field until rows are read or posted. A calculated or lookup field cannot be summed by
// the server, so for those all pages are read first.
double RecordSet::sum(const QString& field) const {
    const int f = checkedField(field);
    if (canFetchMore() && !fields_[size_t(f)].inQuery) const_cast<RecordSet*>(this)->fetchAll();
    double total = 0;
    for (int r = 0; r < int(view_.size()); ++r) {
        const QVariant v = valueAt(r, f);
        if (!v.isNull()) total += v.toDouble();
    }
    if (canFetchMore() && connection_) {
        const QString name = fields_[size_t(f)].def.name;
        const QString key = name.toLower();
        auto it = restSums_.constFind(key);
        if (it == restSums_.cend()) {
            checkIdentifier(name);
            QVariantMap params = params_;
            const QString cond = restCondition(params);
            const double rest =
                connection_
                    ->scalar(QStringLiteral("select coalesce(sum(tessor_page.%1), 0)::float8 from (%2) tessor_page "
                                            "where true%3")
                                 .arg(name, pagingBase(), cond),
                             params)
                    .toDouble();
            it = restSums_.insert(key, rest);
        }
        total += *it;
    }
    return total;
}

// Counts the visible rows held, and when pages remain adds the server's count of the unread rest,
// cached in restCount_ until rows are read or posted.
int RecordSet::count() const {
    int n = recordCount();
    if (!canFetchMore() || !connection_) return n;
    if (restCount_ < 0) {
        QVariantMap params = params_;
        const QString cond = restCondition(params);
        restCount_ = connection_
                         ->scalar(QStringLiteral("select count(*) from (%1) tessor_page where true%2")
                                      .arg(pagingBase(), cond),
                                  params)
                         .toInt();
    }
    return n + restCount_;
}

}  // namespace tessor::data
