/*
 * Holds small shared helpers: weekday names, a calculated weekday column, money amounts in capital
 * numerals, and building a tree from rows that carry a name and an ID per level. The tree helpers
 * reuse a node with the same text under the same parent, so calls over many rows merge shared
 * prefixes into one tree.
 */
#include "client/shell/globals.h"

#include <QTreeWidget>

#include <cmath>

#include "database/proccall.h"
#include "dataset/recordset.h"

namespace tessor::client {

QString weekdayName(int dayOfWeekSundayFirst) {
    static const QString names[] = {QStringLiteral("日"), QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"),
                                    QStringLiteral("四"), QStringLiteral("五"), QStringLiteral("六")};
    if (dayOfWeekSundayFirst < 1 || dayOfWeekSundayFirst > 7) return {};
    return names[dayOfWeekSundayFirst - 1];
}

// Qt's Sunday 7 maps to 7 % 7 + 1 = 1, which is "日"; Monday 1 maps to 2, which is "一".
QString weekdayNameOfQtDay(int qtDayOfWeek) { return weekdayName(qtDayOfWeek % 7 + 1); }

void addWeekdayField(data::RecordSet& rs, const QString& dayField) {
    rs.calculatedField(QStringLiteral("sWeek"), data::FieldType::String).size(2).label(QStringLiteral("星期"));
    rs.onCalcFields.add([dayField](data::CalcRow& row) {
        const QDate d = row.value(dayField).toDate();
        // A null or non-date value gives an invalid QDate and an empty weekday.
        row.set(QStringLiteral("sWeek"), d.isValid() ? weekdayNameOfQtDay(d.dayOfWeek()) : QString());
    });
}

QString moneyInCapitals(double amount) {
    static const QString overflow = QStringLiteral("金额溢出");
    if (std::isnan(amount) || std::fabs(amount) > 9999999999999.99) return overflow;
    // Cents, rounded on the amount as written with 15 significant digits, so that
    // 1.005 (stored as 1.00499…) becomes 1.01 like the amount that was typed.
    const double cents = std::round(QString::number(std::fabs(amount) * 100.0, 'g', 15).toDouble());
    // Past this check cents has at most 15 digits, one for each of the 15 units, so units[n - 1 -
    // i] stays in range.
    if (cents > 999999999999999.0) return overflow;
    if (cents == 0) return QStringLiteral("零元");
    if (amount < 0) return QStringLiteral("负") + moneyInCapitals(-amount);

    static const QString digits = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
    static const QString units = QStringLiteral("分角元拾佰仟万拾佰仟亿拾佰仟万");
    const QString s = QString::number(qint64(cents));
    const qsizetype n = s.size();
    const QChar zero = digits[0];
    QString r;
    auto dropZero = [&] {
        if (r.endsWith(zero)) r.chop(1);
    };
    // Digit i from the left takes the unit at index n − 1 − i, so the last digit is always at 分
    // and the text ends with 分 or 整. Example 1.05: cents "105" gives 壹元, then 零 for the zero at 角,
    // then 伍分, making "壹元零伍分".
    for (qsizetype i = 0; i < n; ++i) {
        const int c = s[i].digitValue();
        const QChar u = units[n - 1 - i];
        if (c != 0) {
            r += digits[c];
            r += u;
        } else if (u == u'亿' || u == u'万' || u == u'元') {
            dropZero();
            // After 亿, an all-zero 万 group adds only 零; a zero at 元 right after 亿 still writes 元
            // before its 零.
            if (r.endsWith(u'亿')) {
                if (u == u'元') r += u'元';
                r += zero;
            } else {
                r += u;
                r += zero;
            }
        } else if (u == u'分') {
            dropZero();
            r += u'整';
        } else if (!r.endsWith(zero)) {
            r += zero;
        }
    }
    return r;
}

QTreeWidgetItem* findChildNode(QTreeWidget* tree, QTreeWidgetItem* parent, const QString& text) {
    const int n = parent ? parent->childCount() : tree->topLevelItemCount();
    for (int i = 0; i < n; ++i) {
        QTreeWidgetItem* item = parent ? parent->child(i) : tree->topLevelItem(i);
        // Only column 0 is compared, exactly, and the first match wins.
        if (item->text(0) == text) return item;
    }
    return nullptr;
}

QTreeWidgetItem* addRowPathToTree(int levels, bool check, const RowValue& row, QTreeWidget* tree) {
    static const char letters[] = "ABCDEFGH";
    QTreeWidgetItem* current = nullptr;
    for (int k = 1; k <= std::min(levels, 8); ++k) {
        const QString letter = QString(QLatin1Char(letters[k - 1]));
        const QString name = row(letter + QStringLiteral("Name")).toString();
        if (name.trimmed().isEmpty()) break;
        // A reused node keeps the ID and check state it was created with.
        if (QTreeWidgetItem* found = findChildNode(tree, current, name)) {
            current = found;
            continue;
        }
        auto* item = current ? new QTreeWidgetItem(current) : new QTreeWidgetItem(tree);
        item->setText(0, name);
        item->setData(0, Qt::UserRole, row(letter + QStringLiteral("ID")));
        if (check && k > 1) item->setCheckState(0, Qt::Checked);
        current = item;
    }
    return current;
}

QTreeWidgetItem* addRowPathToTree(int levels, bool check, const ResultTable& rows, int row, QTreeWidget* tree) {
    return addRowPathToTree(levels, check, [&](const QString& column) { return rows.value(row, column); }, tree);
}

}  // namespace tessor::client
