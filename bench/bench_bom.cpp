// Bills of materials in the database:
//  1. a BOM of 1,800 direct components: pBOMViewList read into a tree (children by parent
//     node) as the BOM window does, against a raw read of the same links and names;
//  2. a graph of 26 items where each uses every later one (A uses B..Z, B uses C..Z, ...;
//     2^24 paths from A to Z): pBOMPartList(A) must give Z = 2^24 without walking the paths;
//     against a raw read of the 325 links;
//  3. for scale, writing the 1,800 links through the BOM guard (one statement).
// Goals: (1) <= 0.3 s, (2) <= 50 ms.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QSqlQuery>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench/benchutil.h"
#include "tests/support/testdb.h"

using namespace tessor;
using bench::median;
using bench::timeMs;

namespace {


// One tree row: the parent node it hangs under, the product id of its part, and its display name.
struct TreeNode {
    int parentNode;
    int part;
    QString name;
};

// Reads rows of (node, parent node, part, name) into a tree: nodes by key, children by parent.
int readTree(QSqlQuery& q) {
    QHash<int, TreeNode> nodes;
    QHash<int, QList<int>> children;
    while (q.next()) {
        const int node = q.value(0).toInt();
        const int parent = q.value(1).toInt();
        nodes.insert(node, TreeNode{parent, q.value(2).toInt(), q.value(3).toString()});
        children[parent].append(node);
    }
    return int(nodes.size());
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    // The component count defaults to 1800. The product insert below makes one more product than
    // this, because P00000 is the root.
    const int components = argc > 1 ? atoi(argv[1]) : 1800;
    const int rounds = 15;
    test::TestDatabase db;
    Connection& c = db.connection();
    c.exec(QStringLiteral("insert into tUnits (fName) values ('件')"));
    c.exec(QStringLiteral("insert into tProductType (fCode, fName) values ('01', '物料')"));
    c.exec(QStringLiteral("insert into tProduct (fCode, fName, fTypeID, fUnitsName) "
                          "select 'P' || lpad(g::text, 5, '0'), '物料名称' || g, 1, '件' from generate_series(0, %1) g")
               .arg(components));
    const int root = c.scalar(QStringLiteral("select fID from tProduct where fCode = 'P00000'")).toInt();

    // --- 3. writing the links through the guard
    const double writeMs = timeMs([&] {
        // Links the root to every other product in a single statement, with quantities 1..7 taken
        // from 1 + fID % 7. The timing covers writing all of these links.
        c.exec(QStringLiteral("insert into tBOM (fParentID, fPartID, fQty) "
                              "select :root, fID, 1 + fID % 7 from tProduct where fID <> :root order by fID"),
               {{"root", root}});
    });
    c.exec(QStringLiteral("analyze tBOM; analyze tProduct"));

    // --- 1. the tree of 1,800 direct components
    std::vector<double> rawTree, viewList;
    int rawNodes = 0, viewNodes = 0;
    for (int r = 0; r < rounds; ++r) {
        rawTree.push_back(timeMs([&] {
            QSqlQuery q = c.exec(QStringLiteral("select b.fID, b.fParentID, b.fPartID, p.fCode || ' ' || p.fName "
                                                "from tBOM b join tProduct p on p.fID = b.fPartID where b.fParentID = :r"),
                                 {{"r", root}});
            rawNodes = readTree(q);
        }));
        // pBOMViewList is expected to return the root node plus one node per component, that is
        // components + 1. The raw read returns only the links, that is components, as treeOk
        // checks.
        viewList.push_back(timeMs([&] {
            QSqlQuery q = c.exec(
                QStringLiteral("select fNodeID, fParentNodeID, fPartID, name from pBOMViewList(:r)"), {{"r", root}});
            viewNodes = readTree(q);
        }));
    }
    const bool treeOk = viewNodes == components + 1 && rawNodes == components;

    // --- 2. the 26-level graph
    c.exec(QStringLiteral("insert into tProduct (fCode, fName, fTypeID, fUnitsName) "
                          "select chr(64 + g), '层' || g, 1, '件' from generate_series(1, 26) g"));
    // The codes A..Z come from chr(64 + g), and length 1 keeps them apart from the P00000-style
    // codes. Linking every pair with b after a gives 26 * 25 / 2 = 325 links. Each link has
    // quantity 1, so Z's quantity is the number of paths: 2^24, because each of B..Y is either on
    // a path or not.
    c.exec(QStringLiteral("insert into tBOM (fParentID, fPartID, fQty) "
                          "select a.fID, b.fID, 1 from tProduct a join tProduct b on b.fCode > a.fCode "
                          "where length(a.fCode) = 1 and length(b.fCode) = 1"));
    c.exec(QStringLiteral("analyze tBOM"));
    const int a = c.scalar(QStringLiteral("select fID from tProduct where fCode = 'A'")).toInt();
    const int links = c.scalar(QStringLiteral("select count(*) from tBOM where fParentID in "
                                              "(select fID from tProduct where length(fCode) = 1)"))
                          .toInt();
    std::vector<double> rawGraph, partList;
    QString result;
    for (int r = 0; r < rounds; ++r) {
        rawGraph.push_back(timeMs([&] {
            QSqlQuery q = c.exec(QStringLiteral(
                "select b.fParentID, b.fPartID, b.fQty from tBOM b join tProduct p on p.fID = b.fParentID "
                "where length(p.fCode) = 1"));
            int n = 0;
            while (q.next()) n += q.value(1).toInt() > 0;
            Q_UNUSED(n);
        }));
        partList.push_back(timeMs([&] {
            // The result joins "code=qty" pairs with spaces. graphOk accepts only the single pair
            // Z=16777216.
            QSqlQuery q = c.exec(QStringLiteral("select p.fCode, x.fQty::text from pBOMPartList(:a) x "
                                                "join tProduct p on p.fID = x.fID"),
                                 {{"a", a}});
            QStringList rows;
            while (q.next()) rows << q.value(0).toString() + u'=' + q.value(1).toString();
            result = rows.join(u' ');
        }));
    }
    // A second check through fn_bom_explode. B is reached only directly, so B=1. For M, each of
    // B..L (11 items) is on a path or not, so M=2^11=2048. For Y, the same holds for B..X (23
    // items), so Y=2^23=8388608.
    const QString explodeCheck =
        c.scalar(QStringLiteral("select string_agg(p.fCode || '=' || x.fQty::text, ' ' order by p.fCode) "
                                "from fn_bom_explode(:a) x join tProduct p on p.fID = x.fID where p.fCode in ('B', 'M', 'Y')"),
                 {{"a", a}})
            .toString();
    const bool graphOk = result == QStringLiteral("Z=16777216") && links == 325 &&
                         explodeCheck == QStringLiteral("B=1 M=2048 Y=8388608");

    const double tree = median(viewList), graph = median(partList);
    printf("1. BOM of %d direct components, pBOMViewList read into a tree (%d nodes):\n", components, viewNodes);
    printf("   median %.1f ms (best %.1f ms), raw read of the links %.1f ms, ratio %.1f; goal <= 300 ms: %s\n", tree,
           *std::min_element(viewList.begin(), viewList.end()), median(rawTree), tree / median(rawTree),
           tree <= 300 ? "met" : "MISSED");
    printf("2. 26 items, %d links, 2^24 paths A..Z: pBOMPartList(A) = %s\n", links, qPrintable(result));
    printf("   median %.2f ms (best %.2f ms), raw read of the links %.2f ms, ratio %.1f; goal <= 50 ms: %s\n", graph,
           *std::min_element(partList.begin(), partList.end()), median(rawGraph), graph / median(rawGraph),
           graph <= 50 ? "met" : "MISSED");
    printf("3. writing %d links through the BOM guard: %.1f ms\n", components, writeMs);
    const bool ok = treeOk && graphOk;
    printf("%s\n", ok ? "OK: results right" : "FAILED: wrong results");
    // The exit code is non-zero when any result is wrong, whatever the timings.
    return ok ? 0 : 1;
}
