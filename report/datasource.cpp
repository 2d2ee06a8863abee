#include "report/datasource.h"

namespace tessor::report {

bool DataSource::hasField(const QString& field) const {
    const QStringList names = fieldNames();
    for (const QString& n : names)
        if (n.compare(field, Qt::CaseInsensitive) == 0) return true;
    return false;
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
    if (c >= 0 && row >= 0 && row < rows_.size()) rows_[row][c] = value;
}

QVariant MemoryTable::value(int row, const QString& field) const {
    const int c = fieldIndex(field);
    if (c < 0 || row < 0 || row >= rows_.size()) return {};
    return rows_[row][c];
}

QVariant RowsView::value(int row, const QString& field) const {
    const int r = sourceRow(row);
    return r < 0 ? QVariant() : source_->value(r, field);
}

}  // namespace tessor::report
