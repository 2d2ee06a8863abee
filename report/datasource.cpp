/*
 * Implements the default by-number lookups of the data source interface and the storage of
 * in-memory tables, query results and row subsets. The base class finds a field's position by a
 * case-insensitive scan of fieldNames(), and its valueAt turns the position back into a name for
 * value(). The subclasses override both to index their own storage directly. RowsView maps each of
 * its rows to a source row and delegates every read to that source.
 */
#include "report/datasource.h"

namespace tessor::report {

bool DataSource::hasField(const QString& field) const { return fieldIndex(field) >= 0; }

int DataSource::fieldIndex(const QString& field) const {
    // The names are fetched once per lookup, so a caller reading many rows should keep the index
    // rather than the name.
    const QStringList names = fieldNames();
    for (int i = 0; i < names.size(); ++i)
        if (names[i].compare(field, Qt::CaseInsensitive) == 0) return i;
    // hasField relies on this -1 to report an absent field.
    return -1;
}

QVariant DataSource::valueAt(int row, int field) const {
    const QStringList names = fieldNames();
    // A field number outside the names gives an invalid QVariant, not a null one, so readers can
    // tell an unknown field from SQL NULL.
    return field >= 0 && field < names.size() ? value(row, names[field]) : QVariant();
}

MemoryTable& MemoryTable::addRow(const QVariantList& values) {
    QVariantList row = values;
    while (row.size() < fields_.size()) row << QVariant();
    row.resize(fields_.size());
    rows_ << row;
    return *this;
}

int MemoryTable::fieldIndex(const QString& field) const {
    for (int i = 0; i < fields_.size(); ++i)
        if (fields_[i].compare(field, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

void MemoryTable::setValue(int row, const QString& field, const QVariant& value) {
    const int c = fieldIndex(field);
    // An unknown field or a row out of range is ignored without any signal.
    if (c >= 0 && row >= 0 && row < rows_.size()) rows_[row][c] = value;
}

// An unknown field gives -1, which valueAt rejects as out of range.
QVariant MemoryTable::value(int row, const QString& field) const { return valueAt(row, fieldIndex(field)); }

QVariant MemoryTable::valueAt(int row, int field) const {
    if (field < 0 || field >= fields_.size() || row < 0 || row >= rows_.size()) return {};
    return rows_[row][field];
}

QVariant ResultTableSource::valueAt(int row, int field) const {
    if (field < 0 || field >= table_.columns.size() || row < 0 || row >= table_.rowCount()) return {};
    // QList::value returns a default QVariant if a stored row is shorter than the column list.
    return table_.rows[row].value(field);
}

QVariant RowsView::value(int row, const QString& field) const {
    const int r = sourceRow(row);
    // A view row outside the list maps to -1 and reads as invalid, never as the source's row -1.
    return r < 0 ? QVariant() : source_->value(r, field);
}

QVariant RowsView::valueAt(int row, int field) const {
    const int r = sourceRow(row);
    return r < 0 ? QVariant() : source_->valueAt(r, field);
}

}  // namespace tessor::report
