#pragma once

#include <QString>

class QWidget;

namespace tessor {
class ResultTable;
}

namespace tessor::report {
class Document;
}

namespace tessor::server {

// "上 机 日 志 表": the session-log rows on Letter paper, laid out.
report::Document logReport(const ResultTable& rows);
// The same shown in the print preview.
void previewLogReport(const ResultTable& rows, QWidget* parent);
// The same report written to a PDF file; false when it cannot be written.
bool writeLogReportPdf(const ResultTable& rows, const QString& path);

}  // namespace tessor::server
