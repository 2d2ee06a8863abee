/*
 * Presents a RecordSet as a flat Qt table. The columns come from Column specs (or from every
 * visible field) and are resolved to field indexes, and rows_ tracks the row count as the record
 * set announces its resets, insertions, fetches and removals. Edits go from setData to writeCell,
 * which moves the record set's cursor, starts editing when needed and sets the value, with errors
 * handled by guarded. followView keeps a view's current row and the cursor in step both ways. The
 * flags syncing_, following_ and writing_ stop those two directions, fetching and writing from
 * re-entering one another.
 */
#include "widgets/recordsetmodel.h"

#include <QAbstractItemView>
#include <QDateTime>
#include <QTimer>

#include "dataset/filter.h"
#include "widgets/dataguard.h"

namespace tessor::ui {

using data::FieldKind;
using data::FieldType;
using data::RecordSet;

namespace {

// Numeric fields are right-aligned unless the column sets its own alignment.
bool numeric(FieldType t) { return t == FieldType::Integer || t == FieldType::Float || t == FieldType::Decimal; }

}  // namespace

// Each about-to/done pair raises following_ for its duration, so view moves and fetches triggered
// inside the bracket are ignored. rows_ is counted here rather than read from the record set, so
// the model's count changes only between the begin and end calls.
RecordSetModel::RecordSetModel(RecordSet* rs, QObject* parent) : QAbstractTableModel(parent), rs_(rs) {
    connect(rs, &RecordSet::aboutToReset, this, [this] {
        ++following_;
        beginResetModel();
    });
    connect(rs, &RecordSet::reset, this, [this] {
        // A reset may change the fields, so the column indexes are resolved again.
        resolve();
        rows_ = rs_->recordCount();
        endResetModel();
        --following_;
    });
    connect(rs, &RecordSet::rowAboutToBeInserted, this, [this](int row) {
        ++following_;
        beginInsertRows({}, row, row);
    });
    connect(rs, &RecordSet::rowInserted, this, [this] {
        ++rows_;
        endInsertRows();
        --following_;
    });
    connect(rs, &RecordSet::rowsAboutToBeFetched, this, [this](int first, int last) {
        ++following_;
        beginInsertRows({}, first, last);
    });
    connect(rs, &RecordSet::rowsFetched, this, [this](int first, int last) {
        // The fetched range is inclusive: rows 50 to 99 add 50 rows.
        rows_ += last - first + 1;
        endInsertRows();
        --following_;
    });
    connect(rs, &RecordSet::rowAboutToBeRemoved, this, [this](int row) {
        ++following_;
        beginRemoveRows({}, row, row);
    });
    connect(rs, &RecordSet::rowRemoved, this, [this] {
        --rows_;
        endRemoveRows();
        --following_;
    });
    connect(rs, &RecordSet::rowChanged, this, [this](int row) {
        // Rows outside the model's current count are skipped.
        if (row >= 0 && row < rows_ && !cols_.isEmpty()) Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
    connect(rs, &RecordSet::stateChanged, this, [this] {
        // editability follows the state; views repaint check boxes and editors from flags
        if (rows_ > 0 && !cols_.isEmpty()) Q_EMIT dataChanged(index(0, 0), index(rows_ - 1, columnCount() - 1));
    });
    // A cursor move made in code moves the view's current row too.
    connect(rs, &RecordSet::currentChanged, this, [this](int row) { syncView(row); });
    // windows often destroy their record sets before their widgets
    connect(rs, &QObject::destroyed, this, [this] {
        // Reports an empty table from then on.
        beginResetModel();
        cols_.clear();
        rows_ = 0;
        endResetModel();
    });
    resolve();
    rows_ = rs->recordCount();
}

void RecordSetModel::setColumns(const QList<Column>& columns) {
    beginResetModel();
    specs_ = columns;
    resolve();
    endResetModel();
    // A model reset drops the view's current index, so it is put back on the cursor row.
    if (view_ && rs_) syncView(rs_->currentIndex());
}

void RecordSetModel::setEditField(const QString& column, const QString& editField) {
    beginResetModel();
    // The key is lowercased because resolve looks it up by the column's lowercased field name; a
    // later call for the same column replaces the override.
    editFields_.insert(column.toLower(), editField);
    resolve();
    endResetModel();
    if (view_ && rs_) syncView(rs_->currentIndex());
}

// Rebuilds cols_ from scratch. A column with no edit field edits its display field, and a lookup
// column can display one field and write another. Negative indexes make data return nothing and
// isEditable refuse the cell.
void RecordSetModel::resolve() {
    cols_.clear();
    if (!rs_) return;
    QList<Column> specs = specs_;
    if (specs.isEmpty())
        for (int f = 0; f < rs_->fieldCount(); ++f)
            if (rs_->fieldDef(f).visible) specs.append(Column{rs_->fieldDef(f).name});
    for (Column& c : specs) {
        const QString edit = editFields_.value(c.field.toLower());
        if (!edit.isEmpty()) c.editField = edit;
        Resolved r{c, rs_->fieldIndex(c.field), -1};
        r.editField = c.editField.isEmpty() ? r.field : rs_->fieldIndex(c.editField);
        cols_.append(r);
    }
}

// The first column showing the field, compared without case, or -1.
int RecordSetModel::columnOf(const QString& field) const {
    for (int c = 0; c < cols_.size(); ++c)
        if (cols_[c].desc.field.compare(field, Qt::CaseInsensitive) == 0) return c;
    return -1;
}

int RecordSetModel::fieldOf(int column) const {
    return column >= 0 && column < cols_.size() ? cols_[column].field : -1;
}

int RecordSetModel::editFieldOf(int column) const {
    return column >= 0 && column < cols_.size() ? cols_[column].editField : -1;
}

void RecordSetModel::setReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    // Repaints the whole table so views re-read the flags and drop or allow editors.
    if (rows_ > 0 && !cols_.isEmpty()) Q_EMIT dataChanged(index(0, 0), index(rows_ - 1, columnCount() - 1));
}

void RecordSetModel::setAutoEdit(bool on) { autoEdit_ = on; }

// Cells become editable only while the gate record set is editing. Its state changes repaint the
// table, and a previous gate's connections are dropped.
void RecordSetModel::setEditGate(RecordSet* gate) {
    if (gate_) disconnect(gate_, nullptr, this, nullptr);
    gate_ = gate;
    if (gate)
        connect(gate, &RecordSet::stateChanged, this, [this] {
            if (rows_ > 0 && !cols_.isEmpty()) Q_EMIT dataChanged(index(0, 0), index(rows_ - 1, columnCount() - 1));
        });
}

// Checks run in order: inactive or read-only refuses; then a gate that is not editing refuses;
// then either editing is already on or autoEdit lets writeCell start it.
bool RecordSetModel::canEdit() const {
    if (!rs_ || readOnly_ || !rs_->isActive()) return false;
    if (gate_ && !gate_->isEditing()) return false;
    return rs_->isEditing() || autoEdit_;
}

bool RecordSetModel::isEditable(const QModelIndex& index) const {
    if (!index.isValid() || index.column() >= cols_.size() || index.row() >= rows_ || !canEdit()) return false;
    const Resolved& c = cols_[index.column()];
    if (c.desc.readOnly || c.editField < 0) return false;
    const data::FieldDef& def = rs_->fieldDef(c.editField);
    // Only plain data fields that are not read-only accept input; other kinds always stay
    // read-only.
    return def.kind == FieldKind::Data && !def.readOnly;
}

int RecordSetModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

bool RecordSetModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && rs_ && rs_->canFetchMore();
}

void RecordSetModel::fetchMore(const QModelIndex& parent) {
    // Refuses while a record set change is being announced, so no new insertion begins inside
    // another's begin and end.
    if (parent.isValid() || !rs_ || following_) return;
    guarded(errorParent_, [&] { rs_->fetchMore(); });
}

int RecordSetModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(cols_.size()); }

// Produces the canonical text that editors show and that setData compares against. Floats keep 15
// significant digits, a date-time exactly at midnight shows only its date, and Boolean values
// become "1" or "0".
QString RecordSetModel::editText(const QVariant& v, FieldType type) {
    if (v.isNull() || !v.isValid()) return {};
    switch (type) {
        case FieldType::Integer: return QString::number(v.toLongLong());
        case FieldType::Float:
        case FieldType::Decimal: return QString::number(v.toDouble(), 'g', 15);
        case FieldType::Date: return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
        case FieldType::DateTime: {
            const QDateTime dt = v.toDateTime();
            return dt.time() == QTime(0, 0) ? dt.toString(QStringLiteral("yyyy-MM-dd"))
                                            : dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        }
        case FieldType::Boolean: return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        default: return v.toString();
    }
}

QVariant RecordSetModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_ || index.column() >= cols_.size()) return {};
    const Resolved& c = cols_[index.column()];
    // Checked against recordCount as well, since rows_ can lag the record set during a change.
    if (!rs_ || c.field < 0 || index.row() >= rs_->recordCount()) return {};
    const FieldType type = rs_->fieldType(c.field);
    switch (role) {
        case Qt::DisplayRole:
            // Boolean cells show only their check box, so they have no display text.
            if (type == FieldType::Boolean) return {};
            return rs_->displayText(index.row(), c.field);
        case Qt::EditRole: {
            const int f = c.editField >= 0 ? c.editField : c.field;
            return editText(rs_->valueAt(index.row(), f), rs_->fieldType(f));
        }
        case Qt::CheckStateRole:
            if (type != FieldType::Boolean) return {};
            return rs_->valueAt(index.row(), c.field).toBool() ? Qt::Checked : Qt::Unchecked;
        case Qt::TextAlignmentRole:
            if (c.desc.alignment) return int(c.desc.alignment);
            return int((numeric(type) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        case KeyRole:
            // The raw stored value, such as a lookup key, rather than the display text.
            return c.editField >= 0 ? rs_->valueAt(index.row(), c.editField) : QVariant();
        default: return {};
    }
}

bool RecordSetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Refuses while a write is under way, so a change signalled during the write cannot start
    // another.
    if (!isEditable(index) || writing_) return false;
    const Resolved& c = cols_[index.column()];
    const FieldType type = rs_->fieldType(c.editField);
    QVariant v;
    switch (role) {
        case Qt::CheckStateRole:
            if (type != FieldType::Boolean) return false;
            v = value.toInt() == Qt::Checked ? 1 : 0;
            break;
        case Qt::EditRole:
            // an unchanged text leaves the row untouched (no edit state, no pending change)
            if (value.toString() == editText(rs_->valueAt(index.row(), c.editField), type)) return true;
            v = value;
            break;
        case KeyRole: {
            const QVariant cur = rs_->valueAt(index.row(), c.editField);
            // A value equal to the current one, including null for null, counts as done without
            // touching the row.
            if (cur.isNull() == value.isNull() && (value.isNull() || data::compareValues(cur, value) == 0)) return true;
            v = value;
            break;
        }
        default: return false;
    }
    return writeCell(index.row(), c.editField, v);
}

bool RecordSetModel::writeCell(int row, int field, const QVariant& value) {
    if (writing_ || !rs_) return false;
    writing_ = true;
    bool started = false;
    const bool ok = guarded(
        errorParent_,
        [&] {
            // Abort signals a refused cursor move to guarded, so the row is not edited.
            if (row != rs_->currentIndex() && !rs_->moveTo(row)) throw data::Abort{};
            if (!rs_->isEditing()) {
                rs_->edit();
                started = true;
            }
            rs_->setValue(field, value);
        },
        QStringLiteral("存盘失败!"));
    // a refused first value leaves the row in browse state, as it was
    if (!ok && started && rs_->isEditing() && !rs_->isModified()) rs_->cancel();
    writing_ = false;
    return ok;
}

Qt::ItemFlags RecordSetModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (isEditable(index)) {
        const int field = cols_[index.column()].editField;
        // Boolean cells get a check box instead of a text editor.
        f |= rs_->fieldType(field) == FieldType::Boolean ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    }
    return f;
}

QVariant RecordSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= cols_.size()) return {};
    const Resolved& c = cols_[section];
    if (role == Qt::DisplayRole) {
        if (!c.desc.caption.isEmpty()) return c.desc.caption;
        // Shows the caption, else the field's label, else the spec's field name when the record
        // set lacks the field.
        return c.field >= 0 && rs_ ? rs_->fieldDef(c.field).displayLabel() : c.desc.field;
    }
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

// ----------------------------------------------------------------------------------------
// cursor and view in step

void RecordSetModel::followView(QAbstractItemView* view) {
    view_ = view;
    // Clicks and key moves in the view reach viewMoved and move the cursor.
    connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) {
                if (current.isValid()) viewMoved(current.row(), current.column());
            });
    if (rs_) syncView(rs_->currentIndex());
}

void RecordSetModel::syncView(int row) {
    if (!view_ || !view_->selectionModel() || syncing_) return;
    syncing_ = true;
    const QModelIndex cur = view_->currentIndex();
    // A cursor outside the rows clears the view's selection. Otherwise the view keeps its column,
    // or column 0 when that column is gone.
    if (row < 0 || row >= rows_) {
        view_->selectionModel()->clear();
    } else if (!cur.isValid() || cur.row() != row) {
        int col = cur.isValid() ? cur.column() : 0;
        if (col >= columnCount()) col = 0;
        if (columnCount() > 0) view_->setCurrentIndex(index(row, col));
    }
    syncing_ = false;
}

void RecordSetModel::viewMoved(int row, int column) {
    // a move of the view while the record set reshapes its rows is not the user's
    if (!rs_ || syncing_ || following_ || writing_ || row == rs_->currentIndex()) return;
    syncing_ = true;
    const bool ok = guarded(
        errorParent_, [&] { rs_->moveTo(row); }, QStringLiteral("存盘失败!"));
    syncing_ = false;
    // A refused move, such as a failed save of the row being left, leaves the view on the wrong
    // row.
    if (!ok || rs_->currentIndex() != row) {
        // put the view back on the record set's row once the click that moved it is done
        QTimer::singleShot(0, this, [this, column] {
            if (!view_ || !rs_ || syncing_) return;
            const int r = rs_->currentIndex();
            syncing_ = true;
            if (r >= 0 && r < rows_ && column < columnCount()) view_->setCurrentIndex(index(r, column));
            syncing_ = false;
        });
    }
}

}  // namespace tessor::ui
