#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

#include "database/proccall.h"

namespace tessor::report {

// What a report reads: rows by number and fields by name (case-insensitive, as Qt finds
// result columns). Reading never moves anybody's cursor: a report only calls these.
class DataSource {
public:
    virtual ~DataSource() = default;
    virtual int rowCount() const = 0;
    virtual QStringList fieldNames() const = 0;
    // An invalid QVariant for an unknown field or row; a null one for SQL NULL.
    virtual QVariant value(int row, const QString& field) const = 0;
    virtual bool hasField(const QString& field) const;
    // Fields by number, for readers that go through many rows: the name is looked up once.
    virtual int fieldIndex(const QString& field) const;  // -1 when absent
    virtual QVariant valueAt(int row, int field) const;  // invalid for an unknown field or row
};

// Rows held in memory; also the test double. The cursor is only there for the callers'
// own bookkeeping: nothing in report/ touches it.
class MemoryTable : public DataSource {
public:
    MemoryTable() = default;
    explicit MemoryTable(QStringList fields) : fields_(std::move(fields)) {}

    MemoryTable& addRow(const QVariantList& values);  // in field order; missing values are null
    void clear() { rows_.clear(); }
    void setValue(int row, const QString& field, const QVariant& value);

    int rowCount() const override { return int(rows_.size()); }
    QStringList fieldNames() const override { return fields_; }
    QVariant value(int row, const QString& field) const override;
    bool hasField(const QString& field) const override { return fieldIndex(field) >= 0; }
    int fieldIndex(const QString& field) const override;
    QVariant valueAt(int row, int field) const override;

    int currentRow() const { return current_; }
    void setCurrentRow(int row) { current_ = row; }

private:
    QStringList fields_;
    QList<QVariantList> rows_;
    int current_ = -1;
};

// A procedure's or query's result read into memory (the table is copied; Qt shares its rows).
class ResultTableSource : public DataSource {
public:
    explicit ResultTableSource(ResultTable table) : table_(std::move(table)) {}
    int rowCount() const override { return table_.rowCount(); }
    QStringList fieldNames() const override { return table_.columns; }
    QVariant value(int row, const QString& field) const override { return table_.value(row, field); }
    bool hasField(const QString& field) const override { return table_.column(field) >= 0; }
    int fieldIndex(const QString& field) const override { return table_.column(field); }
    QVariant valueAt(int row, int field) const override;
    const ResultTable& table() const { return table_; }

private:
    ResultTable table_;
};

// Some rows of another source, in the given order (e.g. only the current bill).
class RowsView : public DataSource {
public:
    RowsView(std::shared_ptr<const DataSource> source, QList<int> rows)
        : source_(std::move(source)), rows_(std::move(rows)) {}
    int rowCount() const override { return int(rows_.size()); }
    QStringList fieldNames() const override { return source_->fieldNames(); }
    QVariant value(int row, const QString& field) const override;
    bool hasField(const QString& field) const override { return source_->hasField(field); }
    int fieldIndex(const QString& field) const override { return source_->fieldIndex(field); }
    QVariant valueAt(int row, int field) const override;
    int sourceRow(int row) const { return row >= 0 && row < rows_.size() ? rows_[row] : -1; }

private:
    std::shared_ptr<const DataSource> source_;
    QList<int> rows_;
};

// A shared pointer that does not own: for sources the caller keeps alive while rendering.
inline std::shared_ptr<const DataSource> borrow(const DataSource& source) {
    return std::shared_ptr<const DataSource>(&source, [](const DataSource*) {});
}

}  // namespace tessor::report
