/*
 * Declares, once per process, the SQL and display settings of every named lookup list, and
 * implements LookupList, a record set that reads itself again only when the change counters of its
 * tables (tTableVersion) move. Counters are read just before the rows in beforeOpen, or handed in
 * by refreshWith so refreshAll reads them once for many lists. A growing list can instead read on
 * demand: it opens with its columns and no rows, fetches missing keys through resolveKeys and
 * serves pickers with prefix searches. ActivateWatch ties refreshing to window activation and
 * holds its lists by QPointer, so lists deleted before the window are skipped.
 */
#include "client/lookups/lookups.h"

#include <QEvent>
#include <QPointer>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QWidget>

namespace tessor::client {

namespace {

// Builds a table indexed by each enumerator's integer value; sizing it by Cashiers + 1 covers
// every entry only while Cashiers stays the last enumerator. Each brace list fills LookupDecl in
// member order: select, orderBy, key, display, columns, tables, then growing, which stays false
// where it is left out.
QList<LookupDecl> declare() {
    const QString code = QStringLiteral("fCode");
    QList<LookupDecl> d(int(Lookup::Cashiers) + 1);
    d[int(Lookup::Products)] = {
        QStringLiteral("select fID, fCode, fName, fSpec, fColor, fLevel, fUnitsName, fPrePrice, fTypeID, fTypeCode, "
                       "fEnglishName from vProduct"),
        code,
        QStringLiteral("fID"),
        code,
        {{code, QStringLiteral("代码"), 90},
         {QStringLiteral("fName"), QStringLiteral("名称"), 120},
         {QStringLiteral("fColor"), QStringLiteral("颜色"), 60},
         {QStringLiteral("fSpec"), QStringLiteral("规格"), 80}},
        {QStringLiteral("tProduct")},
        true};  // growing
    // fFullName falls back to the name: contracts show the full name where one is kept
    const QString partner = QStringLiteral(
        "select fID, fCode, fName, coalesce(fFullName, fName) as fFullName, fAreaCode, fAddress, fTel, fFax, "
        "fRelation from %1");
    // Customers and providers share these drop-down columns, code first and then name.
    const QList<ui::Column> partnerColumns{{code, QStringLiteral("编号"), 70},
                                           {QStringLiteral("fName"), QStringLiteral("名称"), 140}};
    d[int(Lookup::Customers)] = {partner.arg(QStringLiteral("vCustomer")), code, QStringLiteral("fID"), code,
                                 partnerColumns, {QStringLiteral("tCustomer")}, true};
    d[int(Lookup::Providers)] = {partner.arg(QStringLiteral("vProvider")), code, QStringLiteral("fID"), code,
                                 partnerColumns, {QStringLiteral("tProvider")}, true};
    // bills keep the person's name
    d[int(Lookup::Sellers)] = {QStringLiteral("select fID, fCode, fName, fStatus from vSeller"),
                               code,
                               QStringLiteral("fName"),
                               QStringLiteral("fName"),
                               {{code, QStringLiteral("编码"), 60}, {QStringLiteral("fName"), QStringLiteral("名称"), 100}},
                               {QStringLiteral("tEmployee"), QStringLiteral("tEType")}};
    d[int(Lookup::Buyers)] = {QStringLiteral("select fID, fCode, fName, fStatus from vBuyer"),
                              code,
                              QStringLiteral("fName"),
                              QStringLiteral("fName"),
                              {{QStringLiteral("fName"), QStringLiteral("名称"), 100}, {code, QStringLiteral("编码"), 60}},
                              {QStringLiteral("tEmployee"), QStringLiteral("tEType")}};
    // Keepers and Cashiers copy the buyers' declaration, with key and display fName and the
    // tEmployee and tEType tables, and change only the source view.
    d[int(Lookup::Keepers)] = d[int(Lookup::Buyers)];
    d[int(Lookup::Keepers)].select = QStringLiteral("select fID, fCode, fName, fStatus from vStorageManager");
    d[int(Lookup::Cashiers)] = d[int(Lookup::Buyers)];
    d[int(Lookup::Cashiers)].select = QStringLiteral("select fID, fCode, fName, fStatus from vCashier");
    // Tree lists carry fParentID and show a computed fName of the form code_name, so code 01 and
    // name East give 01_East; their drop-down column lists are empty.
    const QString tree = QStringLiteral("select fID, fParentID, fCode, fCode || '_' || fName as fName from %1");
    d[int(Lookup::Areas)] = {tree.arg(QStringLiteral("tArea")), code, QStringLiteral("fID"), QStringLiteral("fName"),
                             {}, {QStringLiteral("tArea")}};
    d[int(Lookup::ProductTypes)] = {tree.arg(QStringLiteral("tProductType")), code, QStringLiteral("fID"),
                                    QStringLiteral("fName"), {}, {QStringLiteral("tProductType")}};
    d[int(Lookup::ProviderTypes)] = {QStringLiteral("select fID, fCode, fName, fNotes from tPType"),
                                     code,
                                     QStringLiteral("fID"),
                                     QStringLiteral("fName"),
                                     {{QStringLiteral("fName"), QStringLiteral("名称"), 120},
                                      {code, QStringLiteral("类型编码"), 80}},
                                     {QStringLiteral("tPType")}};
    // Units are keyed, shown and ordered by the name itself, because only fID and fName are read.
    d[int(Lookup::Units)] = {QStringLiteral("select fID, fName from tUnits"),
                             QStringLiteral("fName"),
                             QStringLiteral("fName"),
                             QStringLiteral("fName"),
                             {{QStringLiteral("fName"), QStringLiteral("单位名称"), 100}},
                             {QStringLiteral("tUnits")}};
    const QList<ui::Column> nameCode{{QStringLiteral("fName"), QStringLiteral("名称"), 100},
                                     {code, QStringLiteral("编码"), 60}};
    d[int(Lookup::Storages)] = {QStringLiteral("select fID, fCode, fName from tStorage"), code, QStringLiteral("fID"),
                                QStringLiteral("fName"), nameCode, {QStringLiteral("tStorage")}};
    d[int(Lookup::Departments)] = {QStringLiteral("select fID, fCode, fName from tDepartment"), code,
                                   QStringLiteral("fID"), QStringLiteral("fName"), nameCode,
                                   {QStringLiteral("tDepartment")}};
    // This list is keyed by fID but shown by the computed code_name text.
    d[int(Lookup::DepartmentNames)] = {QStringLiteral("select fID, fCode || '_' || fName as fName from tDepartment"),
                                       QStringLiteral("fName"),
                                       QStringLiteral("fID"),
                                       QStringLiteral("fName"),
                                       {{QStringLiteral("fName"), QStringLiteral("名称"), 160}},
                                       {QStringLiteral("tDepartment")}};
    return d;
}

// Refreshes the given lists each time the window becomes active; because the window is its parent,
// it is deleted along with the window.
class ActivateWatch : public QObject {
public:
    ActivateWatch(QWidget* window, const QList<LookupList*>& lists) : QObject(window) {
        for (LookupList* l : lists) lists_.append(l);
        window->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::WindowActivate) {
            QList<LookupList*> live;
            // Only lists that still exist and have been opened are refreshed; unopened ones are
            // left for their owner to open.
            for (const QPointer<LookupList>& l : lists_)
                if (l && l->isActive()) live.append(l);
            try {
                LookupList::refreshAll(live);
            } catch (const DbError&) {
                // a lost connection is told by whatever the user does next
            }
        }
        // Never consumes the event, so the window still handles its own activation.
        return false;
    }

private:
    QList<QPointer<LookupList>> lists_;
};

}  // namespace

// The table is built on first use; a function-local static is initialised once, even with
// concurrent callers.
const LookupDecl& lookupDecl(Lookup name) {
    static const QList<LookupDecl> decls = declare();
    return decls[int(name)];
}

LookupList::LookupList(Lookup name, Connection* connection, QObject* parent)
    : RecordSet(connection, parent), name_(name) {
    setSql(decl().sql());
    // the counters go before the rows: a change between the two is read again later
    beforeOpen = [this](RecordSet&) {
        versions_.clear();
        if (given_)
            versions_ = *given_;
        else
            readVersions(this->connection(), &versions_);
    };
}

void LookupList::readOnDemand(bool on) {
    // This applies only to growing lists and only before opening, because an open list keeps the
    // statement it was read with. Turning it off restores the full ordered statement.
    if (!decl().growing || isActive()) return;
    onDemand_ = on;
    // opened with its columns and no rows
    setSql(on ? byKeys({}) : decl().sql());
}

ui::LookupSpec LookupList::lookupSpec() {
    ui::LookupSpec s;
    s.list = this;
    s.listKey = decl().key;
    s.displayField = decl().display;
    s.columns = decl().columns;
    // Only on-demand lists get a search callback. The QPointer makes a combo that outlives this
    // list do nothing instead of calling into a deleted object.
    if (onDemand_) {
        QPointer<LookupList> self(this);
        s.search = [self](data::RecordSet& into, const QString& text) {
            if (self) self->search(into, text);
        };
    }
    return s;
}

// The connection turns each key into an SQL literal, and the literals are joined into an in-list
// on the declared key: keys 3 and 7 on Products give "... where fID in (3,7)". With no keys the
// statement ends in "where false", which opens the list with its columns and no rows. No order by
// is appended.
QString LookupList::byKeys(const QVariantList& keys) const {
    if (keys.isEmpty()) return decl().select + QStringLiteral(" where false");
    QStringList literals;
    literals.reserve(keys.size());
    for (const QVariant& k : keys) literals << connection()->literal(k);
    return decl().select + QStringLiteral(" where %1 in (%2)").arg(decl().key, literals.join(u','));
}

void LookupList::resolveKeys(const QString& keyField, const QVariantList& keys) {
    // Does nothing unless the list reads on demand, the asked field is its key (compared ignoring
    // case) and there is a connection. An unopened list is opened first, which with the empty
    // statement yields no rows.
    if (!onDemand_ || keyField.compare(decl().key, Qt::CaseInsensitive) != 0 || !connection()) return;
    if (!isActive()) open();
    QVariantList missing;
    QSet<QString> seen;
    // Null and invalid keys, keys already held, and repeats (compared by their key text) are
    // dropped. Asking for 5, 5, null and 9 while 9 is held leaves only 5.
    for (const QVariant& k : keys) {
        if (k.isNull() || !k.isValid() || holdsKey(decl().key, k)) continue;
        const QString t = data::keyText(k);
        if (seen.contains(t)) continue;
        seen.insert(t);
        missing << k;
    }
    if (missing.isEmpty()) return;
    // The rows held are read again in the same statement, with the change counters, when
    // there are few: a row made by someone else since then comes with one round trip,
    // and the list is as current as its counters say.
    constexpr int kAgain = 1000;
    // With 200 rows held and 5 missing, the statement asks for all 205 keys. With 1001 rows held,
    // only the 5 are read and the remembered counters are left as they were.
    const bool again = !readingQuietly() && recordCount() <= kAgain;
    QVariantList all = missing;
    if (again) {
        const int k = fieldIndex(decl().key);
        for (int r = 0; r < recordCount(); ++r) all << valueAt(r, k);
    }
    try {
        // The uncorrelated subquery appends one column holding every table's counter as
        // comma-joined pairs such as tproduct=42,tcustomer=7. It is the same on every row, so the
        // first row is enough.
        QSqlQuery q = connection()->exec(
            QStringLiteral("select p.*, (select string_agg(v.fTable || '=' || v.fVersion, ',') from tTableVersion v) "
                           "as tessor_versions from (%1) p")
                .arg(byKeys(all)));
        Versions now;
        bool read = false;
        if (q.first()) {
            read = true;
            const QString text = q.value(q.record().count() - 1).toString();
            for (const QString& pair : text.split(u',', Qt::SkipEmptyParts)) {
                // The last '=' splits the name from the number. A pair with nothing before it is
                // skipped, and names are lower-cased to match stale().
                const qsizetype eq = pair.lastIndexOf(u'=');
                if (eq > 0) now.insert(pair.left(eq).toLower(), pair.mid(eq + 1).toLongLong());
            }
            // Steps back before the first row, so mergeRows goes through every row, the first one
            // included.
            q.seek(-1);
        }
        mergeRows(q, decl().key);
        // The new counters replace the remembered ones only when the held rows were read again
        // with them and at least one row came back. Merely adding missing rows does not make the
        // older rows as current as the new counters.
        if (again && read) versions_ = now;
    } catch (const DbError&) {
        // a book without the counters
        QSqlQuery q = connection()->exec(byKeys(missing));
        mergeRows(q, decl().key);
    }
}

void LookupList::search(data::RecordSet& into, const QString& text, int limit) const {
    // The search runs on the display field, so Products is searched by code and the person lists
    // by name.
    const QString field = decl().display;
    // the expression of the index on the field (upgrade step 10): its order is the bytes'
    const QString folded = QStringLiteral("lower(%1) collate \"C\"").arg(field);
    // Lower-casing matches the lower(...) side. Escaping backslash, percent and underscore makes
    // typed wildcards match themselves: the text Ab_1 becomes the parameter ab\_1%.
    QString pattern = text.toLower();
    pattern.replace(u'\\', QStringLiteral("\\\\")).replace(u'%', QStringLiteral("\\%")).replace(u'_', QStringLiteral("\\_"));
    into.setConnection(connection());
    // The text goes in as a bound parameter. Ties on the display field are ordered by the key, and
    // limit caps the number of rows.
    into.setSql(decl().select + QStringLiteral(" where %1 like :prefix order by %1, %2 limit %3")
                                    .arg(folded, decl().key)
                                    .arg(limit));
    into.setParam(QStringLiteral("prefix"), pattern + u'%');
    // An already open result is requeried with the new statement and parameter instead of being
    // opened a second time.
    if (into.isActive())
        into.requery();
    else
        into.open();
}

// Names are lower-cased so that stale() can compare them whatever case the table names were
// written in. Returns false when there is no connection or the query throws DbError.
bool LookupList::readVersions(Connection* connection, Versions* out) {
    if (!connection) return false;
    try {
        QSqlQuery q = connection->exec(QStringLiteral("select fTable, fVersion from tTableVersion"));
        while (q.next()) out->insert(q.value(0).toString().toLower(), q.value(1).toLongLong());
        return true;
    } catch (const DbError&) {
        // a book without the counters: lists are read again only for keys they lack
        return false;
    }
}

// A table missing from one side reads as -1. It therefore counts as changed when it appears or
// vanishes, and as unchanged when both sides lack it. Only the tables declared for this list are
// compared.
bool LookupList::stale(const Versions& now) const {
    for (const QString& t : decl().tables) {
        const QString table = t.toLower();
        if (now.value(table, -1) != versions_.value(table, -1)) return true;
    }
    return false;
}

bool LookupList::refreshWith(const Versions* now) {
    // An open list is left as it is when no counters could be read (an empty map) or none of its
    // tables moved; an unopened list is always opened. Returns true when the list was read.
    if (isActive() && (now->isEmpty() || !stale(*now))) return false;
    // given_ points at the caller's map only during this call, and beforeOpen copies from it. An
    // empty map is not passed on, so beforeOpen reads the counters itself.
    given_ = now->isEmpty() ? nullptr : now;
    try {
        // An on-demand list reads again just the keys it holds, then goes back to the empty
        // statement, so the statement it keeps still selects no rows.
        if (isActive() && onDemand_) {
            // the rows asked for so far, as they are now
            QVariantList keys;
            const int k = fieldIndex(decl().key);
            for (int r = 0; r < recordCount(); ++r) keys << valueAt(r, k);
            setSql(byKeys(keys));
            requery(true);
            setSql(byKeys({}));
        } else if (isActive()) {
            requery(true);
        } else {
            open();
        }
    } catch (...) {
        given_ = nullptr;
        if (onDemand_) setSql(byKeys({}));
        throw;
    }
    given_ = nullptr;
    return true;
}

bool LookupList::refresh() {
    Versions now;
    readVersions(connection(), &now);
    return refreshWith(&now);
}

void LookupList::refreshAll(const QList<LookupList*>& lists) {
    // The counters are read once, through the first list's connection, and given to every list;
    // each list still decides by its own tables. A DbError from one list stops the loop.
    if (lists.isEmpty()) return;
    Versions now;
    readVersions(lists.first()->connection(), &now);
    for (LookupList* l : lists) l->refreshWith(&now);
}

bool LookupList::ensureKey(const QVariant& key) {
    // Null and invalid keys count as present.
    if (key.isNull() || !key.isValid()) return true;
    if (onDemand_) {
        resolveKeys(decl().key, {key});
        return holdsKey(decl().key, key);
    }
    // A list that is not yet open counts as lacking the key, so the refresh below opens it.
    auto present = [&] { return isActive() && !lookup(decl().key, {key}, decl().key).isNull(); };
    if (present()) return true;
    // counters that did not move, or none to read: read it once more all the same
    if (!refresh()) requery(true);
    return present();
}

// The watcher is parented to the window, which owns and deletes it; no pointer to it is kept.
void LookupList::refreshOnActivate(QWidget* window, const QList<LookupList*>& lists) {
    new ActivateWatch(window, lists);
}

}  // namespace tessor::client
