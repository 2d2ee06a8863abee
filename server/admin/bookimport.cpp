/*
 * Copies the chosen kinds of master data from a source book's database into the destination's, all
 * inside one destination transaction, while the source is read under a single read-only,
 * repeatable-read snapshot. run checks the request and widens the chosen kinds with withNeeds. It
 * then finds the destination through tState and tAccount, checks that only the requesting
 * superuser works in it, and walks plan() in order, passing each Step to a Copier. The Copier
 * stages a source table as the temp table s_<table>, builds its key map m_<table>, rewrites
 * foreign keys through maps already built, and inserts only the rows that received new keys.
 */
#include "server/admin/bookimport.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QSqlQuery>
#include <QStringList>

#include <functional>

#include "database/connection.h"
#include "database/upgrade.h"
#include "protocol/messages.h"
#include "server/session/tdmserver.h"

namespace tessor::server {

using protocol::ImportKind;

namespace {

// One table of a kind. In the conditions, s is a copied row and d a destination row.
struct Step {
    // Names the destination table, the source table read for it, and the temp tables s_<table> and
    // m_<table>.
    const char* table;
    // An SQL condition over s and d. When it is null, no staged row is matched, so every row that
    // survives staging takes a new key.
    const char* match = nullptr;   // when a destination row stands for a copied one
    // The referencing column of a child table. It is remapped before keys are assigned, so the
    // exists test in stage compares it with destination keys and keeps only children of owners
    // inserted by this import.
    const char* parent = nullptr;  // copied only with a new row of this reference
    // Skipped by remapReferences and remapped through the table's own map once every row has a
    // key; a parent with no mapping becomes 0.
    const char* tree = nullptr;    // the tree's parent column (0 at the top)
    // New keys come from this table's fid sequence instead of the copied table's own sequence.
    const char* keys = nullptr;    // the table whose identity gives new keys, if not its own
};

// Matching ignores case. With distinct on (s.fid) ordered by d.fid, a source row that matches
// several destination rows maps to the lowest destination fid.
const char* const kCode = "upper(d.fcode) = upper(s.fcode)";
const char* const kName = "upper(d.fname) = upper(s.fname)";

// In the order they are copied: a table refers only to tables before it.
const QList<QPair<ImportKind, QList<Step>>>& plan() {
    // Built once, on the first call. Each table appears in exactly one step, so the Copier's index
    // by table name is unambiguous.
    static const QList<QPair<ImportKind, QList<Step>>> p = {
        {protocol::ImportProduct,
         {{.table = "tunits", .match = kName},
          {.table = "tproducttype", .match = kCode, .tree = "fparentid"},
          {.table = "tproduct", .match = kCode},
          {.table = "tproductimage", .parent = "fproductid"},
          {.table = "tproducttechnics", .parent = "fproductid"}}},
        {protocol::ImportStorage, {{.table = "tstorage", .match = kCode}}},
        {protocol::ImportArea, {{.table = "tarea", .match = kCode, .tree = "fparentid"}}},
        {protocol::ImportProvider, {{.table = "tptype", .match = kCode}, {.table = "tprovider", .match = kCode}}},
        {protocol::ImportCustomer, {{.table = "tcustomer", .match = kCode}}},
        {protocol::ImportDep, {{.table = "tdepartment", .match = kCode, .tree = "fparentid"}}},
        {protocol::ImportEmployee,
         {// the built-in kinds (seller, buyer…) by their flag, the others by name
          {.table = "tetype", .match = "(s.fflag <> 0 and d.fflag = s.fflag) or upper(d.fname) = upper(s.fname)"},
          {.table = "temployee", .match = kCode}}},
        {protocol::ImportTool,
         {{.table = "tworkcenter", .match = kName},
          {.table = "tcapcondition", .match = kName},
          {.table = "ttool", .match = "d.fwcid = s.fwcid and upper(d.fname) = upper(s.fname)"},
          {.table = "tcap", .parent = "ftoolid"}}},
        {protocol::ImportGroup, {{.table = "tgroup", .match = kCode}, {.table = "tgroupright", .parent = "fgroupid"}}},
        {protocol::ImportUser, {{.table = "tuser", .match = kCode}, {.table = "tusergroup", .parent = "fuserid"}}},
        {protocol::ImportMPS,
         {{.table = "tdefsection", .match = "d.fname = s.fname"},
          {.table = "tdefprocess", .match = "d.fsecid is not distinct from s.fsecid and d.fname = s.fname"},
          {.table = "tdefcell", .match = "d.fproid is not distinct from s.fproid and d.fname = s.fname"},
          // a template's key is that of the plan it was saved from; new ones take keys
          // no plan will take
          {.table = "tdefmps", .match = "d.fname = s.fname", .keys = "tmps"},
          {.table = "tdefmpssection", .parent = "fdefmpsid"},
          {.table = "tdefmpsprocess", .parent = "fsectionid"},
          {.table = "tdefmpscell", .parent = "fprocessid"}}},
    };
    return p;
}

// Describes only single-column foreign keys. notNull comes from the referencing column's
// attnotnull.
struct ForeignKey {
    QString column;
    QString table;
    QString refColumn;
    bool notNull = false;
};

// Stages the source's rows of a table in the destination's transaction (temporary
// table s_<table>) and maps their keys (m_<table>: old, new, fresh).
class Copier {
public:
    // The index lets remapReferences stage a referenced table that belongs to a kind nobody chose.
    Copier(Connection& dest, Connection& source) : d_(dest), s_(source) {
        for (const auto& kind : plan())
            for (const Step& step : kind.second) steps_.insert(QString::fromLatin1(step.table), step);
    }

    // MatchOnly maps the existing matches of a referenced table and inserts nothing. Copy stages,
    // maps and inserts. StageOnly only builds s_<table>, with its references remapped, for the
    // follow-up statements in run.
    enum Mode { MatchOnly, Copy, StageOnly };

    // False when the destination has no such table.
    bool stage(const Step& step, Mode mode) {
        const QString t = QString::fromLatin1(step.table);
        // Each table is staged at most once per Copier. Copying a table that was earlier only
        // matched throws, because references already pointed through its map would miss the rows
        // the copy adds.
        if (staged_.contains(t)) {
            if (mode != MatchOnly && matchedOnly_.contains(t))
                throw DbError(QStringLiteral("引入顺序错误：%1").arg(t));
            return true;
        }
        // A false return lets the StageOnly callers in run skip their statement.
        if (!exists(t)) return false;
        // The whole source table travels as one JSON array. coalesce gives '[]' because json_agg
        // returns null over no rows. json_populate_recordset then shapes the rows with the
        // destination's row type.
        const QString rows = s_.scalar(QStringLiteral("select cast(coalesce(json_agg(x), cast('[]' as json)) as text) from %1 x").arg(t))
                                 .toString();
        // on commit drop ties every temp table to the destination transaction.
        d_.exec(QStringLiteral("create temp table s_%1 on commit drop as "
                               "select * from json_populate_recordset(cast(null as %1), cast(:j as json))")
                    .arg(t),
                {{QStringLiteral("j"), rows}});
        staged_.insert(t);
        if (mode == MatchOnly) matchedOnly_.insert(t);
        // MatchOnly rows are never inserted, so their references are left as they are.
        if (mode != MatchOnly) remapReferences(t, step);
        if (mode == StageOnly) return true;

        // old is the source fid and new the destination fid; fresh marks rows this import inserts.
        // The primary key on old keeps one mapping per source row.
        d_.exec(QStringLiteral("create temp table m_%1 (old integer primary key, new integer not null, "
                               "fresh boolean not null) on commit drop")
                    .arg(t));
        mapped_.insert(t);
        if (step.match)
            d_.exec(QStringLiteral("insert into m_%1 select distinct on (s.fid) s.fid, d.fid, false "
                                   "from s_%1 s join %1 d on (%2) order by s.fid, d.fid")
                        .arg(t, QString::fromLatin1(step.match)));
        // A matched-only table's unmatched rows get no mapping, so references to them become null
        // in remapReferences.
        if (mode == MatchOnly) return true;

        QString onlyNew;
        // Example: an image with fproductid 5, remapped to 17, is copied only if m_tproduct holds
        // new = 17 with fresh true. A parent reference remapped to null never passes.
        if (step.parent) {
            const QString parent = referenced(t, QString::fromLatin1(step.parent));
            onlyNew = QStringLiteral(" and exists (select 1 from m_%1 p where p.new = s.%2 and p.fresh)")
                          .arg(parent, QString::fromLatin1(step.parent));
        }
        const QString keys = step.keys ? QString::fromLatin1(step.keys) : t;
        // Rows not matched, and passing the parent test, draw keys from the sequence in source-key
        // order. Rows failing the parent test get no mapping at all.
        d_.exec(QStringLiteral("insert into m_%1 select s.fid, nextval(pg_get_serial_sequence('%2', 'fid')), true "
                               "from s_%1 s where not exists (select 1 from m_%1 m where m.old = s.fid)%3 order by s.fid")
                    .arg(t, keys, onlyNew));
        // Done only now, because a tree row's parent may be a fresh row of the same table.
        if (step.tree)
            d_.exec(QStringLiteral("update s_%1 s set %2 = coalesce((select m.new from m_%1 m where m.old = s.%2), 0) "
                                   "where s.%2 <> 0")
                        .arg(t, QString::fromLatin1(step.tree)));
        // Runs after the keys are mapped, so it changes only what the insert below reads.
        beforeInsert(t);
        QStringList columns, values;
        // Takes the destination's column list in column order, leaving out dropped and generated
        // columns.
        QSqlQuery c = d_.exec(QStringLiteral("select attname from pg_attribute where attrelid = to_regclass(:t) "
                                             "and attnum > 0 and not attisdropped and attgenerated = '' order by attnum"),
                              {{QStringLiteral("t"), t}});
        while (c.next()) {
            const QString column = c.value(0).toString();
            columns << column;
            // fid takes the mapped key; every other column comes from the staged row, whose
            // references are already remapped.
            values << (column == QLatin1String("fid") ? QStringLiteral("m.new") : QStringLiteral("s.") + column);
        }
        // parents before their children, so the tree's checks find them
        const QString order = step.tree ? QStringLiteral("length(s.fcode), m.new") : QStringLiteral("m.new");
        // overriding system value lets the mapped fid be written even into an identity column.
        // Matched rows are not touched.
        d_.exec(QStringLiteral("insert into %1 (%2) overriding system value select %3 from s_%1 s "
                               "join m_%1 m on m.old = s.fid where m.fresh order by %4")
                    .arg(t, columns.join(u','), values.join(u','), order));
        return true;
    }

    // to_regclass gives null for an unknown name instead of raising an error.
    bool exists(const QString& table) {
        return d_.scalar(QStringLiteral("select to_regclass(:t) is not null"), {{QStringLiteral("t"), table}}).toBool();
    }

private:
    // Constraints over more than one column are ignored. The results are ordered by the
    // referencing column's name.
    QList<ForeignKey> foreignKeys(const QString& table) {
        QList<ForeignKey> keys;
        QSqlQuery q = d_.exec(QStringLiteral(
                                  "select a.attname, cast(c.confrelid as regclass), ra.attname, a.attnotnull "
                                  "from pg_constraint c "
                                  "join pg_attribute a on a.attrelid = c.conrelid and a.attnum = c.conkey[1] "
                                  "join pg_attribute ra on ra.attrelid = c.confrelid and ra.attnum = c.confkey[1] "
                                  "where c.contype = 'f' and c.conrelid = to_regclass(:t) and cardinality(c.conkey) = 1 "
                                  "order by 1"),
                              {{QStringLiteral("t"), table}});
        while (q.next())
            keys << ForeignKey{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toBool()};
        return keys;
    }

    // Throws when a step's parent column is not a single-column foreign key.
    QString referenced(const QString& table, const QString& column) {
        for (const ForeignKey& k : foreignKeys(table))
            if (k.column == column) return k.table;
        throw DbError(QStringLiteral("引入数据：%1.%2 不是引用").arg(table, column));
    }

    // References follow the rows they point to: to the row that stands for it, to the
    // new copy, or, for a table not copied, to the row of the same code. What finds no
    // row is left empty; a row that cannot do without it is not copied.
    void remapReferences(const QString& t, const Step& step) {
        for (const ForeignKey& k : foreignKeys(t)) {
            if (step.tree && k.column == QLatin1String(step.tree)) continue;
            // A reference by a non-fid column is set to the first case-insensitive match in the
            // referenced table, or to null when nothing matches.
            if (k.refColumn != QLatin1String("fid")) {
                // a reference by name (units, conditions): the destination's spelling
                d_.exec(QStringLiteral("update s_%1 s set %2 = (select d.%4 from %3 d where upper(d.%4) = upper(s.%2) "
                                       "order by d.%4 limit 1) where s.%2 is not null")
                            .arg(t, k.column, k.table, k.refColumn));
            } else {
                // A plan table not yet mapped is first matched against the destination.
                // Self-references are excluded, since the table's own map does not exist yet.
                if (!mapped_.contains(k.table) && steps_.contains(k.table) && k.table != t)
                    stage(steps_.value(k.table), MatchOnly);
                // A source key with no mapping becomes null through the empty subquery.
                if (mapped_.contains(k.table))
                    d_.exec(QStringLiteral("update s_%1 s set %2 = (select m.new from m_%3 m where m.old = s.%2) "
                                           "where s.%2 is not null")
                                .arg(t, k.column, k.table));
                else
                    d_.exec(QStringLiteral("update s_%1 s set %2 = null where s.%2 is not null "
                                           "and not exists (select 1 from %3 d where d.fid = s.%2)")
                                .arg(t, k.column, k.table));
            }
            // Deleting here, before any key is assigned, means the dropped rows get no mapping,
            // and their own children's references empty in turn.
            if (k.notNull) d_.exec(QStringLiteral("delete from s_%1 where %2 is null").arg(t, k.column));
        }
    }

    // For example, balances are zeroed here and set later in run only when the balance kind is
    // chosen. Copied employee types lose their built-in flag, so they never pose as seller or
    // buyer.
    void beforeInsert(const QString& t) {
        if (t == QLatin1String("tcustomer") || t == QLatin1String("tprovider"))
            // opening balances come only with the balances, after the partners
            d_.exec(QStringLiteral("update s_%1 set foriginsum = 0, fremain = 0").arg(t));
        else if (t == QLatin1String("tetype"))
            d_.exec(QStringLiteral("update s_tetype set fflag = 0"));
        else if (t == QLatin1String("tdefsection"))
            d_.exec(QStringLiteral("update s_tdefsection set fmpsid = null"));
    }

    // d_ carries the import's transaction; s_ only reads, inside the snapshot.
    Connection& d_;
    Connection& s_;
    QHash<QString, Step> steps_;
    // staged_ holds every table with an s_ copy, matchedOnly_ the subset staged by MatchOnly, and
    // mapped_ every table with an m_ map.
    QSet<QString> staged_;
    QSet<QString> matchedOnly_;
    QSet<QString> mapped_;
};

QString inUseText(const QString& book, const QString& who) {
    return QStringLiteral("帐套“%1”正在被客户端“%2”使用，不能引入数据！").arg(book, who);
}

}  // namespace

BookImport::BookImport(TdmServer& dm) : dm_(dm) {}

// A kind is expanded only when its bit is first set, so a cycle in importNeeds still ends.
// Example: choosing only k, where k needs n, returns k and n plus whatever n needs. The resize
// pads with false.
QBitArray BookImport::withNeeds(const QBitArray& kinds) {
    QBitArray all = kinds;
    all.resize(protocol::ImportKindCount);
    std::function<void(ImportKind)> need = [&](ImportKind k) {
        for (ImportKind n : protocol::importNeeds(k))
            if (!all.testBit(n)) {
                all.setBit(n);
                need(n);
            }
    };
    for (int k = 0; k < protocol::ImportKindCount; ++k)
        if (all.testBit(k)) need(ImportKind(k));
    return all;
}

void BookImport::run(const ImportRequest& request) {
    // kinds must hold exactly one '0' or '1' per kind; position k set to '1' chooses kind k.
    if (request.kinds.size() != protocol::ImportKindCount) throw DbError(QStringLiteral("请求无效！"));
    QBitArray chosen(protocol::ImportKindCount);
    for (int k = 0; k < protocol::ImportKindCount; ++k) {
        const QChar c = request.kinds.at(k);
        if (c != u'0' && c != u'1') throw DbError(QStringLiteral("请求无效！"));
        chosen.setBit(k, c == u'1');
    }
    chosen = withNeeds(chosen);
    if (chosen.count(true) == 0) throw DbError(QStringLiteral("请选择要引入的数据！"));

    // the destination: the book the sender has open, as tState says
    if (dm_.statePending()) dm_.reloadState();
    const StateRow* me = dm_.state()->row(dm_.state()->findPeer(request.ip, request.port));
    if (!me || me->accountName.isEmpty()) throw DbError(QStringLiteral("请先登录帐套！"));
    Connection& sys = dm_.sys();
    QSqlQuery q = sys.exec(QStringLiteral("select aName, aDataBaseName from tAccount where aName = :n"),
                           {{QStringLiteral("n"), me->accountName}});
    if (!q.next()) throw DbError(QStringLiteral("帐套“%1”不存在！").arg(me->accountName));
    const QString destName = q.value(0).toString();
    // Names are trimmed and lower-cased so that one database spelled two ways counts as the same
    // book.
    const QString destDb = q.value(1).toString().trimmed().toLower();
    q = sys.exec(QStringLiteral("select aDataBaseName from tAccount where aId = :id"),
                 {{QStringLiteral("id"), request.sourceAccountId}});
    if (!q.next()) throw DbError(QStringLiteral("所选的帐套不存在，可能已被删除！"));
    const QString sourceDb = q.value(0).toString().trimmed().toLower();
    if (sourceDb == destDb) throw DbError(QStringLiteral("不能从当前帐套本身引入数据！"));
    // Any other tState row for the destination book blocks the import; the row with the lowest lID
    // is named.
    q = sys.exec(QStringLiteral("select lUser from tState where lAccountName = :n and not (lIp = :ip and lPort = :port) "
                                "order by lID limit 1"),
                 {{QStringLiteral("n"), destName}, {QStringLiteral("ip"), request.ip}, {QStringLiteral("port"), int(request.port)}});
    if (q.next()) throw DbError(inUseText(destName, q.value(0).toString()));

    Connection dest, source;
    // Both connections reuse the system connection's parameters and differ only in the database.
    for (auto [c, db] : {std::pair<Connection*, QString>{&dest, destDb}, {&source, sourceDb}}) {
        c->setParams(sys.params());
        c->setDatabase(db);
        c->open();
    }
    // Equal schema versions let the destination's row types read the source's JSON in stage.
    if (upgrade::schemaVersion(dest) != upgrade::schemaVersion(source))
        throw DbError(QStringLiteral("两个帐套的版本不同，不能引入数据！"));

    // Everything up to t.commit() belongs to this transaction; a throw anywhere before it leaves
    // the commit uncalled.
    Transaction t(dest);
    // one import into a book at a time
    dest.exec(QStringLiteral("select pg_advisory_xact_lock(7390, 1)"));
    // A session counts only while its backend pid is still connected to this database, so rows
    // left by ended connections are ignored.
    const QString alive = QStringLiteral(
        "exists (select 1 from pg_stat_activity a where a.pid = s.fPid and a.datname = current_database())");
    q = dest.exec(QStringLiteral("select u.fFlag from tSessionUser s join tUser u on u.fID = s.fUserID "
                                 "where s.fToken = :t and ") + alive,
                  {{QStringLiteral("t"), request.token}});
    if (request.token.isEmpty() || !q.next()) throw DbError(QStringLiteral("登录已失效，请重新登录！"));
    // Only a live session whose user has fFlag 1 may import.
    if (q.value(0).toInt() != 1) throw DbError(QStringLiteral("只有超级用户才能引入数据！"));
    q = dest.exec(QStringLiteral("select u.fName from tSessionUser s join tUser u on u.fID = s.fUserID "
                                 "where s.fToken <> :t and ") + alive + QStringLiteral(" limit 1"),
                  {{QStringLiteral("t"), request.token}});
    if (q.next()) throw DbError(inUseText(destName, q.value(0).toString().trimmed()));
    // A book already in use for business is refused.
    if (dest.scalar(QStringLiteral("select fn_book_in_effect()")).toBool())
        throw DbError(QStringLiteral("帐套“%1”已经启用，不能再引入数据！").arg(destName));

    // the source in one snapshot, and nothing written there
    source.exec(QStringLiteral("set session characteristics as transaction isolation level repeatable read, read only"));
    Transaction snapshot(source);

    Copier copier(dest, source);
    auto staged = [&](const char* table) {
        return copier.stage(Step{.table = table}, Copier::StageOnly);
    };
    // Kinds run in plan order, not in bit order, so tables earlier in the plan are mapped before
    // the tables that refer to them.
    for (const auto& [kind, steps] : plan()) {
        if (!chosen.testBit(kind)) continue;
        for (const Step& step : steps) copier.stage(step, Copier::Copy);
        // An upsert keyed by storage and product; the staged rows' keys already point to
        // destination rows.
        if (kind == protocol::ImportStorage && chosen.testBit(protocol::ImportStorageTotal) && staged("tstoragetotal"))
            // the stock on hand of the source replaces what the destination held
            dest.exec(QStringLiteral(
                "insert into tStorageTotal (fStorageID, fProductID, fCurQty, fAvgCost) "
                "select fstorageid, fproductid, fcurqty, favgcost from s_tstoragetotal "
                "on conflict (fStorageID, fProductID) do update set fCurQty = excluded.fCurQty, fAvgCost = excluded.fAvgCost"));
        // the balances become the partners' opening balances (fn_account_opening keeps
        // the account rows)
        if (kind == protocol::ImportProvider && chosen.testBit(protocol::ImportAccountP) && staged("taccountp"))
            dest.exec(QStringLiteral("update tProvider d set fOriginSum = a.fpaysum, fRemain = a.fremain "
                                     "from s_taccountp a where d.fID = a.fproviderid"));
        if (kind == protocol::ImportCustomer && chosen.testBit(protocol::ImportAccountC) && staged("taccountc"))
            dest.exec(QStringLiteral("update tCustomer d set fOriginSum = a.fpaysum, fRemain = a.fremain "
                                     "from s_taccountc a where d.fID = a.fcustomerid"));
    }
    // Committed only after every chosen kind is done, so a failure anywhere leaves the destination
    // unchanged.
    t.commit();
}

}  // namespace tessor::server
