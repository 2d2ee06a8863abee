#pragma once

#include <QList>
#include <QString>
#include <memory>

#include "client/frameworks/listreport.h"
#include "report/report.h"

namespace tessor::data {
class RecordSet;
}

namespace tessor::client {

// A value of the bill's header on its printed form: a label and the header field after it
// (mm from the form's top left, under the title). An empty label prints the field alone, e.g.
// a product's name after its code.
struct FormValue {
    FormValue(double x, double y, double labelWidth, double width, const QString& label, const QString& field,
              const QString& format = {})
        : x(x), y(y), labelWidth(labelWidth), width(width), label(label), field(field), format(format) {}

    double x, y, labelWidth, width;
    QString label, field, format;
};

// A signature at the foot of the form ("制单人：" fMaker).
struct FormSign {
    QString label, field;
};

// The printed form of a bill with one line list: the title (the company above it when asked),
// the header's values, the lines boxed under their heads, the total of `sumField` under its
// column, the signatures spread over the width and the page number at the foot. Portrait A4.
// Without columns the form prints the header alone.
struct BillForm {
    QString title;
    bool company = false;
    double headerHeight = 34;  // the title and the header values, mm
    QList<FormValue> values;
    QList<ListColumn> columns;
    QString sumField = QStringLiteral("rSumPrice");  // empty: no total
    QList<FormSign> signs;
    double signLabelWidth = 16;
};

std::unique_ptr<report::Report> billFormReport(const BillForm& form, data::RecordSet& header, data::RecordSet& lines);

}  // namespace tessor::client
