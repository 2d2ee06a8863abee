/*
 * Puts the rows of a parent/child result table into display order. It first files each row's index
 * under its fParentNodeID and sorts every sibling list by the UTF-8 bytes of its name; the sort is
 * stable, so equal names keep their input order. It then walks depth first from the rows whose
 * parent is 0, so each row is followed by all of its descendants. Columns are copied unchanged. A
 * row whose parent id is neither 0 nor the fNodeID of another row is never reached, so it is left
 * out.
 */
#include "client/masterdata/bom/bomtree.h"

#include <QHash>

#include <algorithm>
#include <vector>

namespace tessor::client {

ResultTable bomTreeOrder(const ResultTable& in) {
    const int nodeCol = in.column(QStringLiteral("fNodeID"));
    const int parentCol = in.column(QStringLiteral("fParentNodeID"));
    const int nameCol = in.column(QStringLiteral("name"));
    QHash<int, QList<int>> children;
    QList<QByteArray> names;  // UTF-8 sorts by code point, as collation "C" does
    names.reserve(in.rowCount());
    for (int r = 0; r < in.rowCount(); ++r) {
        children[in.rows[r][parentCol].toInt()].append(r);
        names.append(in.rows[r][nameCol].toString().toUtf8());
    }
    for (QList<int>& list : children)
        std::stable_sort(list.begin(), list.end(), [&](int a, int b) { return names[a] < names[b]; });
    ResultTable out;
    out.columns = in.columns;
    out.rows.reserve(in.rowCount());
    std::vector<int> stack;
    const QList<int> top = children.value(0);
    // Pushed in reverse so the first sorted sibling is popped first. Example: roots sorted A, B
    // give the stack [B, A]. A is popped and emitted, and its children are pushed above B, so A's
    // whole subtree comes out before B.
    for (auto it = top.crbegin(); it != top.crend(); ++it) stack.push_back(*it);
    while (!stack.empty()) {
        const int r = stack.back();
        stack.pop_back();
        out.rows.append(in.rows[r]);
        // Children are found by this row's fNodeID; a leaf has no entry and adds nothing.
        const auto kids = children.constFind(in.rows[r][nodeCol].toInt());
        if (kids == children.cend()) continue;
        for (auto it = kids->crbegin(); it != kids->crend(); ++it) stack.push_back(*it);
    }
    return out;
}

}  // namespace tessor::client
