#pragma once

#include "dataset/recordset.h"
#include "report/datasource.h"

namespace tessor::report {

// The visible rows of a record set as a report reads them: lookup and calculated fields
// included, the cursor never moved. `currentOnly` gives just the current row (a bill's
// header).
class RecordSetSource : public DataSource {
public:
    explicit RecordSetSource(const data::RecordSet& rs, bool currentOnly = false)
        : rs_(rs), currentOnly_(currentOnly) {}

    int rowCount() const override {
        if (currentOnly_) return rs_.currentIndex() >= 0 ? 1 : 0;
        return rs_.recordCount();
    }
    QStringList fieldNames() const override {
        QStringList names;
        for (int f = 0; f < rs_.fieldCount(); ++f) names << rs_.fieldDef(f).name;
        return names;
    }
    QVariant value(int row, const QString& field) const override { return valueAt(row, rs_.fieldIndex(field)); }
    bool hasField(const QString& field) const override { return rs_.hasField(field); }
    int fieldIndex(const QString& field) const override { return rs_.fieldIndex(field); }
    QVariant valueAt(int row, int field) const override {
        if (field < 0 || row < 0 || row >= rowCount()) return {};
        return rs_.valueAt(currentOnly_ ? rs_.currentIndex() : row, field);
    }

private:
    const data::RecordSet& rs_;
    bool currentOnly_;
};

}  // namespace tessor::report
