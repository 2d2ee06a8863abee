/*
 * Exports a grid's rows as CSV. gridCsv reads the record set's raw values for the visible columns
 * in their on-screen order and quotes fields as needed. exportGridToFile adds the byte-order mark
 * and writes through QSaveFile. exportGrid gets the path from the replaceable chooser or from a
 * file dialog, then writes the file under ui::guarded and reports a failure in the error box.
 */
#include "client/frameworks/gridexport.h"

#include <QDateTime>
#include <QFileDialog>
#include <QHeaderView>
#include <QLocale>
#include <QSaveFile>
#include <QStringList>

#include "widgets/datagrid.h"
#include "widgets/dataguard.h"
#include "widgets/msgbox.h"
#include "widgets/waitcursor.h"

namespace tessor::client {

using data::FieldType;

namespace {

// A function-local static that stays empty until setExportPathChooser fills it. While it is empty,
// exportGrid shows the file dialog.
ExportPathChooser& chooser() {
    static ExportPathChooser c;
    return c;
}

// A field is quoted only when it holds a comma, a quote, CR or LF, and inner quotes are doubled.
// For example, a"b,c becomes "a""b,c".
QString csvField(const QString& s) {
    if (!s.contains(u',') && !s.contains(u'"') && !s.contains(u'\n') && !s.contains(u'\r')) return s;
    QString quoted = s;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

// The value itself, not the grid's formatted text: a spreadsheet reads it as a number or date.
QString csvValue(const QVariant& v, FieldType type) {
    if (!v.isValid() || v.isNull()) return {};
    switch (type) {
        case FieldType::Integer: return QString::number(v.toLongLong());
        case FieldType::Float:
        case FieldType::Decimal:
            // a numeric the driver kept as text keeps all its digits
            if (v.typeId() == QMetaType::QString) return v.toString().trimmed();
            // FloatingPointShortest with 'f' gives the fewest digits that read back to the same
            // double, with no exponent. For example, 0.1 is written as "0.1".
            return QString::number(v.toDouble(), 'f', QLocale::FloatingPointShortest);
        case FieldType::Boolean: return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        case FieldType::Date: return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
        case FieldType::DateTime: {
            const QDateTime dt = v.toDateTime();
            // A timestamp at exactly midnight is written as a date only.
            return dt.time() == QTime(0, 0) ? dt.toString(QStringLiteral("yyyy-MM-dd"))
                                            : dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        }
        case FieldType::Time: return v.toTime().toString(QStringLiteral("hh:mm:ss"));
        default: return v.toString();
    }
}

}  // namespace

QString gridCsv(ui::DataGrid* grid) {
    data::RecordSet* rs = grid->recordSet();
    const ui::RecordSetModel* model = grid->gridModel();
    // Every row is fetched first, so recordCount covers rows a paged list had not loaded yet.
    if (rs && rs->isActive()) rs->fetchAll();

    QList<int> columns;  // logical, in the order shown
    const QHeaderView* header = grid->horizontalHeader();
    // Walking visual positions keeps the order of columns the user moved. Hidden columns are left
    // out.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (logical >= 0 && !grid->isColumnHidden(logical)) columns << logical;
    }

    QString out;
    QStringList line;
    for (int c : columns) line << csvField(model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
    out += line.join(u',') + QStringLiteral("\r\n");
    // Without an active record set, only the caption line is returned.
    if (!rs || !rs->isActive()) return out;
    for (int row = 0; row < rs->recordCount(); ++row) {
        line.clear();
        for (int c : columns) {
            // A column not bound to a field, shown by a negative index, gives an empty cell.
            const int field = model->fieldOf(c);
            line << (field < 0 ? QString() : csvField(csvValue(rs->valueAt(row, field), rs->fieldType(field))));
        }
        out += line.join(u',') + QStringLiteral("\r\n");
    }
    return out;
}

bool exportGridToFile(ui::DataGrid* grid, const QString& path, QString* error) {
    const QByteArray bytes = QByteArray("\xEF\xBB\xBF") + gridCsv(grid).toUtf8();
    QSaveFile file(path);
    // QSaveFile replaces the target only on a successful commit, so a failed write keeps the
    // existing file. The reason comes from errorString.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error) *error = file.errorString();
        return false;
    }
    return true;
}

void exportGrid(ui::DataGrid* grid, QWidget* parent, const QString& suggestedName) {
    if (!grid) return;
    const QString path = chooser()
                             ? chooser()(parent, suggestedName)
                             : QFileDialog::getSaveFileName(parent, QStringLiteral("导出"), suggestedName + QStringLiteral(".csv"),
                                                            QStringLiteral("CSV (*.csv)"));
    // An empty path, from the dialog or the chooser, cancels the export.
    if (path.isEmpty()) return;
    ui::guarded(parent, [&] {
        QString error;
        bool ok;
        {
            // The wait cursor is scoped so it is restored before any error box appears.
            ui::WaitCursor wait;
            ok = exportGridToFile(grid, path, &error);
        }
        if (!ok) msg::error(parent, QStringLiteral("导出失败：%1").arg(error));
    });
}

void setExportPathChooser(ExportPathChooser c) { chooser() = std::move(c); }

}  // namespace tessor::client
