#pragma once

#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

namespace tessor::data {

class RecordSet;

enum class FieldType { Unknown, String, Integer, Float, Decimal, Boolean, Date, DateTime, Time, Blob, Memo };
enum class FieldKind { Data, Lookup, Calculated };

// A field of a record set as a window declares it. Undeclared columns of the query
// get a declaration of their own, typed from the column.
struct FieldDef {
    QString name;
    FieldKind kind = FieldKind::Data;
    FieldType type = FieldType::Unknown;  // Unknown: from the query's column
    int size = 0;                         // characters of a string; 0: no limit
    QString label;                        // column head and error texts; the name when empty
    QString format;                       // "0.00", "#,##0.00", "yyyy-mm-dd", "yyyy-mm-dd hh:nn:ss"
    bool visible = true;
    bool readOnly = false;
    bool required = false;
    bool dbMaintained = false;  // set by the database (identity, triggers): never written

    // Bounds of a number. The column's type gives the limit of the magnitude and the
    // decimals (numeric(10,2): below 100000000, 2 decimals; integer: up to 2147483647); a
    // window adds its own rules (a quantity above 0). A value is rounded to the decimals,
    // then held to the bounds.
    std::optional<double> minimum, maximum;
    bool minimumExclusive = false;  // the value must lie above minimum
    bool maximumExclusive = false;  // the value must lie below maximum
    int decimals = -1;              // -1: as given

    // Lookup: the value is lookupResult of the lookupSet row whose lookupKey equals keyField.
    QString keyField;
    RecordSet* lookupSet = nullptr;
    QString lookupKey;
    QString lookupResult;

    // Refuses a value by throwing DataError (or Abort); runs before the value is stored.
    std::function<void(RecordSet&, const QVariant&)> validate;
    // Runs after a value was stored.
    std::function<void(RecordSet&)> changed;

    QString displayLabel() const { return label.isEmpty() ? name : label; }
};

// Fluent access to a declaration: rs.field("fCode").label("编号").size(20).required();
class FieldDecl {
public:
    explicit FieldDecl(FieldDef& def) : d_(def) {}
    FieldDecl& type(FieldType t) { d_.type = t; return *this; }
    FieldDecl& size(int n) { d_.size = n; return *this; }
    FieldDecl& label(const QString& l) { d_.label = l; return *this; }
    FieldDecl& format(const QString& f) { d_.format = f; return *this; }
    FieldDecl& hidden(bool h = true) { d_.visible = !h; return *this; }
    FieldDecl& readOnly(bool r = true) { d_.readOnly = r; return *this; }
    FieldDecl& required(bool r = true) { d_.required = r; return *this; }
    FieldDecl& dbMaintained(bool m = true) { d_.dbMaintained = m; return *this; }
    FieldDecl& minimum(double v, bool exclusive = false) {
        d_.minimum = v;
        d_.minimumExclusive = exclusive;
        return *this;
    }
    FieldDecl& positive() { return minimum(0, true); }  // above 0
    FieldDecl& maximum(double v, bool exclusive = false) {
        d_.maximum = v;
        d_.maximumExclusive = exclusive;
        return *this;
    }
    FieldDecl& range(double low, double high) { return minimum(low).maximum(high); }
    FieldDecl& decimals(int n) { d_.decimals = n; return *this; }
    FieldDecl& validate(std::function<void(RecordSet&, const QVariant&)> f) { d_.validate = std::move(f); return *this; }
    FieldDecl& onChange(std::function<void(RecordSet&)> f) { d_.changed = std::move(f); return *this; }
    FieldDef& def() { return d_; }

private:
    FieldDef& d_;
};

// Display text of a value under a field's format (number and date formats as the
// windows give them: "0.00", "#,##0.00", "yyyy-mm-dd", "hh:nn:ss").
QString formatValue(const QVariant& value, FieldType type, const QString& format);
// The Qt date/time format for a format such as "yyyy-mm-dd hh:nn:ss".
QString qtDateFormat(const QString& format);

// A number with its decimals beyond `decimals` rounded half away from zero, as
// PostgreSQL rounds the decimal text a value is sent as.
double roundDecimals(double value, int decimals);
// The bounds of `def` that `value` breaks, as the rule a clerk reads ("数量必须大于 0");
// empty when it keeps them.
QString boundBroken(const FieldDef& def, double value);

// A key as text for hashing: numbers compare as numbers (1 = 1.0 = "1"), other values
// as their text; null has a text of its own.
QString keyText(const QVariant& value);

}  // namespace tessor::data
