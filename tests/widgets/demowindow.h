#pragma once

#include <QWidget>

#include "dataset/recordset.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace tessor::ui {
class DataGrid;
class DateEdit;
class FieldLinks;
class SumFooter;
}  // namespace tessor::ui

namespace tessor::test {

// A bill window in miniature, as the bill windows wire the widgets: a header record
// set with bound edits, its lines as a cached batch in a grid with a product lookup
// column and a footer. Not part of the programs.
class DemoBillWindow : public QWidget {
    Q_OBJECT

public:
    explicit DemoBillWindow(Connection& connection, QWidget* parent = nullptr);

    data::RecordSet master, lines, products;
    ui::FieldLinks* links;
    QLabel* noLabel;
    QLabel* makerLabel;
    ui::DateEdit* dateEdit;
    QLineEdit* remarksEdit;
    QCheckBox* submitBox;
    ui::DataGrid* grid;
    ui::SumFooter* footer;
    QToolButton* saveButton;  // "保存" on the toolbar, as the bill windows have it

    void newBill();
    void modify();
    bool save();  // header and lines in one transaction; false when refused (the box says why)
    void cancelEdit();

private:
    Connection& connection_;
};

}  // namespace tessor::test
