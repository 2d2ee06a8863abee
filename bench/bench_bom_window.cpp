// The BOM window on a BOM of 1,800 direct components: what "打开" does once the product is
// chosen (pBOMViewList, the tree rows in display order, the window's tree model and view
// built and expanded, the top assembly's 1,800 component lines with their lookups), in the
// real TfrmBaseBOM offscreen, against a raw read of the same links and names.
// Goal: <= 0.3 s.
#include <QApplication>
#include <QElapsedTimer>
#include <QSqlQuery>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "client/masterdata/bom/tfrmbasebom.h"
#include "bench/benchutil.h"
#include "tests/support/clientsession.h"
#include "widgets/datatree.h"

using namespace tessor;
using bench::median;
using bench::timeMs;

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const int components = argc > 1 ? atoi(argv[1]) : 1800;
    const int rounds = 11;
    test::ClientSession cs;
    Connection& c = cs.account();
    c.exec(QStringLiteral("insert into tUnits (fName) values ('件')"));
    c.exec(QStringLiteral("insert into tProductType (fCode, fName) values ('01', '物料')"));
    c.exec(QStringLiteral("insert into tProduct (fCode, fName, fTypeID, fUnitsName) "
                          "select 'P' || lpad(g::text, 5, '0'), '物料名称' || g, 1, '件' from generate_series(0, %1) g")
               .arg(components));
    const int root = c.scalar(QStringLiteral("select fID from tProduct where fCode = 'P00000'")).toInt();
    c.exec(QStringLiteral("insert into tBOM (fParentID, fPartID, fQty) "
                          "select :root, fID, 1 + fID % 7 from tProduct where fID <> :root order by fID"),
           {{"root", root}});
    c.exec(QStringLiteral("analyze tBOM; analyze tProduct"));

    auto* w = new client::TfrmBaseBOM(nullptr, QStringLiteral("acBOM"), 1);
    w->show();
    app.processEvents();

    std::vector<double> raw, window;
    int nodes = 0, shown = 0, lines = 0;
    for (int r = 0; r < rounds; ++r) {
        raw.push_back(timeMs([&] {
            QSqlQuery q = c.exec(QStringLiteral("select b.fID, b.fParentID, b.fPartID, p.fCode || ' ' || p.fName "
                                                "from tBOM b join tProduct p on p.fID = b.fPartID where b.fParentID = :r"),
                                 {{"r", root}});
            int n = 0;
            while (q.next()) n += q.value(2).toInt() > 0;
            Q_UNUSED(n);
        }));
        window.push_back(timeMs([&] {
            w->openBom(root);
            app.processEvents();  // the view lays itself out
        }));
        nodes = w->treeRows().recordCount();
        const QModelIndex top = w->tree()->treeModel()->index(0, 0);
        shown = w->tree()->treeModel()->rowCount(top);
        lines = w->lines().recordCount();
    }
    const bool ok = nodes == components + 1 && shown == components && lines == components;
    const double m = median(window);
    printf("BOM window, %d direct components: openBom (pBOMViewList, tree model and view, %d component lines)\n",
           components, lines);
    printf("   median %.1f ms (best %.1f ms), raw read of the links %.1f ms, ratio %.1f; goal <= 300 ms: %s%s\n", m,
           *std::min_element(window.begin(), window.end()), median(raw), m / median(raw), m <= 300 ? "met" : "MISSED",
           ok ? "" : "  (WRONG TREE)");
    delete w;
    return ok ? 0 : 1;
}
