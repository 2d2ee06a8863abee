#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include "dataset/recordset.h"
#include "widgets/lookupcombo.h"

class QWidget;

namespace tessor::client {

// The lists that windows and pickers look codes and names up in, each declared once.
enum class Lookup {
    Products,       // vProduct, every product (disabled ones too: older bills show theirs)
    Customers,      // vCustomer
    Providers,      // vProvider
    Sellers,        // vSeller, the salespersons
    Areas,          // tArea as a tree, shown "code_name"
    ProductTypes,   // tProductType as a tree, shown "code_name"
    ProviderTypes,  // tPType
    Units,          // tUnits
    Storages,       // tStorage
    Departments,    // tDepartment
    DepartmentNames,  // tDepartment shown "code_name", by name (the products dialogs)
    Buyers,         // vBuyer, the purchasers
    Keepers,        // vStorageManager, the storage keepers; bills keep the name
    Cashiers,       // vCashier; bills keep the name
};

struct LookupDecl {
    QString select;   // columns and source, without order: pickers append their conditions
    QString orderBy;
    QString key;      // what a chosen row gives
    QString display;  // what a combo shows in its edit
    QList<ui::Column> columns;  // what its drop-down shows
    QStringList tables;         // whose changes make the list stale (tTableVersion rows)
    // A list that grows without bound: a window may read it row by row as keys are asked
    // for, and find rows by a limited query on the prefix of its display field (through an
    // index), instead of reading it whole (LookupList::readOnDemand).
    bool growing = false;

    QString sql() const { return select + QStringLiteral(" order by ") + orderBy; }
};

const LookupDecl& lookupDecl(Lookup name);

// One window's copy of a named list. It remembers the change counters of its tables as
// they were when it was read (tTableVersion, moved by the writing transactions), so
// refresh() reads it again only after someone changed one of them.
class LookupList : public data::RecordSet {
    Q_OBJECT
public:
    explicit LookupList(Lookup name, Connection* connection = nullptr, QObject* parent = nullptr);

    Lookup name() const { return name_; }
    const LookupDecl& decl() const { return lookupDecl(name_); }
    // A combo over this list: its key, display field and drop-down columns.
    ui::LookupSpec lookupSpec();

    // Opens the list, or reads it again when one of its tables changed since. True when
    // it was read. Throws DbError.
    bool refresh();
    // Whether `key` (null counts as present) is in the list, reading the list again
    // first when it is not: a row made after the list was read (through a picker, in
    // another window or by another client) then shows at once. Throws DbError.
    bool ensureKey(const QVariant& key);

    // This window's copy holds only the rows asked for (a list that grows without bound);
    // before it is opened.
    void readOnDemand(bool on = true);
    bool readsOnDemand() const override { return onDemand_; }
    // Reads the rows of `keys` (by the list's key) it lacks, in one statement.
    void resolveKeys(const QString& keyField, const QVariantList& keys) override;
    // The rows whose display field starts with `text` (case-insensitive), at most `limit`,
    // in the order of that field, into `into`. Throws DbError.
    void search(data::RecordSet& into, const QString& text, int limit = 50) const;

    // refresh() for several lists with one reading of the counters.
    static void refreshAll(const QList<LookupList*>& lists);
    // Before `window` is used again (each time it becomes active), its lists are
    // refreshed. Failures are left to the next use.
    static void refreshOnActivate(QWidget* window, const QList<LookupList*>& lists);

private:
    using Versions = QHash<QString, qint64>;
    static bool readVersions(Connection* connection, Versions* out);
    bool stale(const Versions& now) const;
    bool refreshWith(const Versions* now);
    QString byKeys(const QVariantList& keys) const;

    Lookup name_;
    bool onDemand_ = false;
    Versions versions_;       // of the list's tables when it was last read
    const Versions* given_ = nullptr;  // counters already read for the next reading
};

}  // namespace tessor::client
