/*
 * Builds the search declarations of the nine stock-bill dialogs once and hands each out by its
 * StockLookup key. Each dialog is given as a list of (condition, label) pairs, and build turns
 * every pair into a SearchField with the column it tests and, for list conditions, the SQL and
 * columns of the rows offered. decls() fills a function-local static table on its first call, so
 * all dialogs of one kind share a single declaration. The fields keep the order of the pairs,
 * which is the order TfrmLookupBase shows and applies them.
 */
#include "client/frameworks/tfrmlookupstockbill.h"

#include <QHash>

#include "client/lookups/lookups.h"

namespace tessor::client {

namespace {

// The conditions every stock dialog chooses from, in the order they are applied.
enum Cond { No, HandNo, Produce, OutDep, InDep, OutDepot, InDepot, Depot, MakeDate, SubmitDate, Maker, Submitter };

// joinedDepartments picks Lookup::DepartmentNames instead of Lookup::Departments for both
// department lists, while the storage lists always come from Lookup::Storages. The SQL and columns
// are fetched once per call and shared by every list condition of the dialog.
SearchDecl build(const QString& caption, const QList<std::pair<Cond, QString>>& conds, bool joinedDepartments) {
    const LookupDecl& dept = lookupDecl(joinedDepartments ? Lookup::DepartmentNames : Lookup::Departments);
    const QString depts = dept.sql();
    const QList<ui::Column> deptCols = dept.columns;
    const QString storages = lookupDecl(Lookup::Storages).sql();
    const QList<ui::Column> storageCols = lookupDecl(Lookup::Storages).columns;
    SearchDecl d;
    d.caption = caption;
    // One field per pair, in the pair order and not in the order of the Cond enum.
    for (const auto& [c, label] : conds) {
        switch (c) {
            case No: d.fields << SearchField::number(label, QStringLiteral("fNO")); break;
            case HandNo: d.fields << SearchField::text(label, QStringLiteral("fHandWorkNO")); break;
            case Produce:
                // The production-order list uses its own SQL over tProduceOrder, keyed by the
                // default fID and shown and listed by fNO in a single 140-wide "单号" column.
                d.fields << SearchField::list(label, QStringLiteral("fProduceID"),
                                              QStringLiteral("select * from tProduceOrder order by fNO"),
                                              QStringLiteral("fNO"), {{QStringLiteral("fNO"), QStringLiteral("单号"), 140}});
                break;
            // Both department conditions offer the same rows and differ only in the column the
            // clause tests.
            case OutDep: d.fields << SearchField::list(label, QStringLiteral("fOutDep"), depts, QStringLiteral("fName"), deptCols); break;
            case InDep: d.fields << SearchField::list(label, QStringLiteral("fInDep"), depts, QStringLiteral("fName"), deptCols); break;
            case OutDepot:
                // The three storage conditions share one list and differ only in the tested column
                // (fOutDepot, fInDepot, fDepot).
                d.fields << SearchField::list(label, QStringLiteral("fOutDepot"), storages, QStringLiteral("fName"), storageCols);
                break;
            case InDepot:
                d.fields << SearchField::list(label, QStringLiteral("fInDepot"), storages, QStringLiteral("fName"), storageCols);
                break;
            case Depot:
                d.fields << SearchField::list(label, QStringLiteral("fDepot"), storages, QStringLiteral("fName"), storageCols);
                break;
            // The making date tests fDate, and the confirming date below tests fSubmitDate, each
            // as a from … to range.
            case MakeDate: d.fields << SearchField::dates(label, QStringLiteral("fDate")); break;
            case SubmitDate: d.fields << SearchField::dates(label, QStringLiteral("fSubmitDate")); break;
            case Maker: d.fields << SearchField::text(label, QStringLiteral("fMaker")); break;
            case Submitter: d.fields << SearchField::text(label, QStringLiteral("fSubmitUser")); break;
        }
    }
    return d;
}

const QHash<int, SearchDecl>& decls() {
    // A static local is initialised once, on the first call, and this initialisation is
    // thread-safe in C++11. Later calls return the same table.
    static const QHash<int, SearchDecl> all = [] {
        // These pairs are reused by several dialogs, so a condition carries the same label
        // wherever it appears.
        const std::pair<Cond, QString> no{No, QStringLiteral("单　　号：")}, hand{HandNo, QStringLiteral("手工单号：")},
            produce{Produce, QStringLiteral("生产单号：")}, made{MakeDate, QStringLiteral("制单日期：")},
            confirmed{SubmitDate, QStringLiteral("审核日期：")}, maker{Maker, QStringLiteral("制 单 人：")},
            submitter{Submitter, QStringLiteral("审 核 人：")};
        // The issue list serves both the taking and the returning dialog.
        const QList<std::pair<Cond, QString>> issue{no,
                                                    hand,
                                                    produce,
                                                    {OutDep, QStringLiteral("发料部门：")},
                                                    {InDep, QStringLiteral("领料部门：")},
                                                    {OutDepot, QStringLiteral("发料仓库：")},
                                                    {InDepot, QStringLiteral("领料仓库：")},
                                                    made,
                                                    confirmed,
                                                    maker,
                                                    submitter};
        QList<std::pair<Cond, QString>> supply = issue;
        // Index 1 is the manual number. For example, no, hand, produce, … becomes no, produce, …,
        // with every later condition moving up by one.
        supply.removeAt(1);  // no manual number
        // Moving and converting bills test only storages, without production order or departments.
        const QList<std::pair<Cond, QString>> transfer{no,        hand,  {OutDepot, QStringLiteral("调出仓库：")},
                                                       {InDepot, QStringLiteral("调入仓库：")},
                                                       made,      confirmed, maker, submitter};
        QHash<int, SearchDecl> h;
        // The key is the enum's int value. Every one of the nine StockLookup values is inserted
        // exactly once below.
        h.insert(int(StockLookup::Transfer), build(QStringLiteral("移仓单查询"), transfer, false));
        h.insert(int(StockLookup::Transition), build(QStringLiteral("转换单查询"), transfer, false));
        h.insert(int(StockLookup::TakeMateriel), build(QStringLiteral("领料单查询"), issue, false));
        h.insert(int(StockLookup::SupplyTakeMateriel), build(QStringLiteral("补料单查询"), supply, false));
        h.insert(int(StockLookup::ReturnMateriel), build(QStringLiteral("回料单查询"), issue, false));
        // Passing true makes the department list come from the names lookup.
        h.insert(int(StockLookup::ProductsIn),
                 build(QStringLiteral("物料入仓单查询"),
                       {no, hand, {InDep, QStringLiteral("入仓部门：")}, {InDepot, QStringLiteral("入仓仓库：")}, made,
                        confirmed, maker, submitter},
                       true));
        h.insert(int(StockLookup::ProductsOut),
                 build(QStringLiteral("物料出仓单查询"),
                       {no, hand, {OutDep, QStringLiteral("出仓部门：")}, {OutDepot, QStringLiteral("出仓仓库：")}, made,
                        confirmed, maker, submitter},
                       true));
        h.insert(int(StockLookup::ProductsIncome),
                 build(QStringLiteral("产品入库单查询"),
                       {no, hand, produce, {InDep, QStringLiteral("入库部门：")}, {OutDep, QStringLiteral("交货部门：")},
                        {InDepot, QStringLiteral("入库仓库：")}, made, confirmed, maker, submitter},
                       true));
        h.insert(int(StockLookup::StorageCheck),
                 build(QStringLiteral("盘点单查询"),
                       {no, hand, {Depot, QStringLiteral("盘点仓库：")}, made, confirmed, maker, submitter}, false));
        return h;
    }();
    return all;
}

}  // namespace

// find is dereferenced directly because every StockLookup value has an entry. The reference points
// into the static table and stays valid for the rest of the program.
const SearchDecl& stockLookupDecl(StockLookup which) { return *decls().find(int(which)); }

}  // namespace tessor::client
