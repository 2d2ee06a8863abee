#pragma once

#include <QString>
#include <QVariant>
#include <functional>

class QTreeWidget;
class QTreeWidgetItem;

namespace tessor {
class ResultTable;
namespace data {
class RecordSet;
}
}

namespace tessor::client {

// One-character weekday names, Sunday = 1 … Saturday = 7 ("日", "一", … "六").
QString weekdayName(int dayOfWeekSundayFirst);
// The same for a Qt day of the week (Monday = 1 … Sunday = 7).
QString weekdayNameOfQtDay(int qtDayOfWeek);
// The calculated column "sWeek" (星期) of a list of days: the weekday name of `dayField`.
void addWeekdayField(data::RecordSet& rs, const QString& dayField);

// An amount in Chinese capital numerals, as written on contracts and cheques:
// 1234.56 → "壹仟贰佰叁拾肆元伍角陆分", 100 → "壹佰元整". Amounts are rounded to the
// cent first (half away from zero); a negative amount is "负" and the capitals of its
// absolute value; beyond 9999999999999.99 (or not a number) the text is "金额溢出".
QString moneyInCapitals(double amount);

// The first node among the children of `parent` (or the top-level nodes when `parent`
// is null) whose text equals `text`, or null.
QTreeWidgetItem* findChildNode(QTreeWidget* tree, QTreeWidgetItem* parent, const QString& text);

// Adds the path of one row to a tree. For level k = 1 … levels the row has a name
// column and an ID column named by the k-th letter of "ABCDEFGH": AName/AID,
// BName/BID, …. The path stops at the first name that is empty after trimming; a node
// that exists (same text under the same parent) is reused, otherwise it is created,
// checked below level 1 when `check` is set, with the level's ID as its data
// (Qt::UserRole of column 0). Returns the deepest node reached, or null when the
// level-1 name is empty or `levels` is below 1.
using RowValue = std::function<QVariant(const QString& column)>;
QTreeWidgetItem* addRowPathToTree(int levels, bool check, const RowValue& row, QTreeWidget* tree);
QTreeWidgetItem* addRowPathToTree(int levels, bool check, const ResultTable& rows, int row, QTreeWidget* tree);

}  // namespace tessor::client
