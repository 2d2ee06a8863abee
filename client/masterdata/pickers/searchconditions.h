#pragma once

#include <QString>
#include <QVariantMap>

namespace tessor::data {
class RecordSet;
}

namespace tessor::client {

// The condition string of the product and partner searches, to be appended to a SELECT
// over the catalogue's table: empty, or " Where" and clauses joined by " and". Typed
// values never enter the text: they are bound as :parameters (params) when the record
// set opens. A tree code selects the node and all its sub-nodes (fn_code_in_tree, so
// "01-1" does not take "01-10"); a code or name with "%" is a like pattern, otherwise it
// must match whole; both without regard to case, and "_" is a plain character.
struct SearchConditions {
    QString text;
    QVariantMap params;

    bool isEmpty() const { return text.isEmpty(); }
    // Re-opens `rs` on baseSql followed by the conditions (and orderBy, e.g. " order by
    // fCode"), with their parameters bound.
    void openOn(data::RecordSet& rs, const QString& baseSql, const QString& orderBy = {}) const;
};

// treeColumn: "fTypeCode" or "fAreaCode"; treeCode: the chosen node's code (empty: none).
SearchConditions buildSearchConditions(const QString& treeColumn, const QString& treeCode, const QString& code,
                                       const QString& name);

}  // namespace tessor::client
