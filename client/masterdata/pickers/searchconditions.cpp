/*
 * Builds the WHERE text and the bound parameters for the pickers' searches, and re-opens a record
 * set on them. Each blank input adds no clause, so with all three blank the text stays empty and
 * the base SQL runs unfiltered.
 */
#include "client/masterdata/pickers/searchconditions.h"

#include "dataset/recordset.h"

namespace tessor::client {

SearchConditions buildSearchConditions(const QString& treeColumn, const QString& treeCode, const QString& code,
                                       const QString& name) {
    SearchConditions c;
    QString clauses;
    auto add = [&](const QString& clause) {
        // Each clause starts with a space, so joining gives " and upper(...)".
        if (!clauses.isEmpty()) clauses += QStringLiteral(" and");
        clauses += clause;
    };
    if (!treeCode.trimmed().isEmpty()) {
        add(QStringLiteral(" fn_code_in_tree(%1, :condtree)").arg(treeColumn));
        c.params.insert(QStringLiteral("condtree"), treeCode.trimmed());
    }
    auto text = [&](const QString& column, const QString& param, const QString& typed) {
        const QString value = typed.trimmed();
        if (value.isEmpty()) return;
        if (value.contains(u'%')) {
            // only "%" is a wildcard: "_" and "\\" are plain characters
            QString pattern = value;
            // The backslash is doubled first so the escapes added next are not doubled again:
            // "A_1%" is bound as "A\_1%".
            pattern.replace(u'\\', QStringLiteral("\\\\")).replace(u'_', QStringLiteral("\\_"));
            add(QStringLiteral(" upper(%1) like upper(:%2)").arg(column, param));
            c.params.insert(param, pattern);
        } else {
            add(QStringLiteral(" upper(%1) = upper(:%2)").arg(column, param));
            c.params.insert(param, value);
        }
    };
    text(QStringLiteral("fCode"), QStringLiteral("condcode"), code);
    text(QStringLiteral("fName"), QStringLiteral("condname"), name);
    // For example, with only the code "01%" the text is " Where upper(fCode) like
    // upper(:condcode)".
    if (!clauses.isEmpty()) c.text = QStringLiteral(" Where") + clauses;
    return c;
}

void SearchConditions::openOn(data::RecordSet& rs, const QString& baseSql, const QString& orderBy) const {
    // Closed first, so the new SQL and parameters take effect on the next open.
    rs.close();
    rs.setSql(baseSql + text + orderBy);
    for (auto it = params.cbegin(); it != params.cend(); ++it) rs.setParam(it.key(), it.value());
    rs.open();
}

}  // namespace tessor::client
