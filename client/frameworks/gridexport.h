#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace tessor::ui {
class DataGrid;
}

namespace tessor::client {

// The rows of a grid as CSV (RFC 4180, CRLF line ends): its visible columns in the order
// shown, headed by their captions; numbers unformatted at full precision, dates as
// yyyy-MM-dd, check boxes as 1/0. Every row is read, also those of a paged list not
// fetched yet. Throws DbError when fetching fails.
QString gridCsv(ui::DataGrid* grid);

// Writes gridCsv to `path` as UTF-8 with a byte-order mark, so spreadsheets read the
// Chinese text. False with the reason in `error` when the file cannot be written.
bool exportGridToFile(ui::DataGrid* grid, const QString& path, QString* error = nullptr);

// "导出": asks for the file and writes it, a failure in the error box. Tests replace the
// file dialog through setExportPathChooser (an empty path cancels).
void exportGrid(ui::DataGrid* grid, QWidget* parent, const QString& suggestedName);
using ExportPathChooser = std::function<QString(QWidget* parent, const QString& suggestedName)>;
void setExportPathChooser(ExportPathChooser chooser);  // empty: the file dialog

}  // namespace tessor::client
