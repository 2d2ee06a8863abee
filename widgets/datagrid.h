#pragma once

#include <QHash>
#include <QTableView>

#include "widgets/lookupcombo.h"
#include "widgets/recordsetmodel.h"

namespace tessor::ui {

class GridDelegate;

// An editable grid over a record set. Enter moves to the next cell (past the last
// column to the next row; on the last row it appends a line when inserting is allowed;
// while cells can be edited it passes over the read-only ones), a typed key starts
// editing the cell, and in auto-edit mode Escape cancels the line being edited. Cells
// are read-only unless the record set is editing (or auto-edit is on). The current row
// follows the record set's cursor both ways.
//
// Column widths: the declared widths are starting widths. When the grid is wider than its
// columns, the columns the user has not resized share the spare width in proportion to
// their starting widths, so the columns fill the grid; a column the user resized keeps
// its width. As the grid narrows they shrink back to their starting widths and no
// further (then the grid scrolls sideways). Widths survive a re-read of the rows.
class DataGrid : public QTableView {
    Q_OBJECT

public:
    explicit DataGrid(data::RecordSet* rs, QWidget* parent = nullptr);

    data::RecordSet* recordSet() const { return model_->recordSet(); }
    RecordSetModel* gridModel() const { return model_; }
    void setColumns(const QList<Column>& columns);  // none: every visible field
    int columnOf(const QString& field) const { return model_->columnOf(field); }

    void setReadOnly(bool readOnly) { model_->setReadOnly(readOnly); }
    void setAutoEdit(bool on) { model_->setAutoEdit(on); }          // typing into a row starts edit()
    void setEditGate(data::RecordSet* gate) { model_->setEditGate(gate); }  // editable only while gate edits
    void setAllowInsert(bool on) { allowInsert_ = on; }              // Enter on the last cell appends
    void setRowSelect(bool on);                                      // whole-row selection
    // The column showing `column` edits `keyField` through a lookup combo over desc.list.
    void setLookup(const QString& column, const QString& keyField, const LookupSpec& desc);

    void setCurrentColumn(int column);  // in the current row
    void moveToNextCell();              // what Enter does
    bool commitEditor();                // writes an open cell editor; false when refused
    bool isCellEditing() const { return state() == EditingState; }

Q_SIGNALS:
    // A cell of the lookup column `column`, or its open combo, was double-clicked (an open
    // combo's choice is written first).
    void lookupDoubleClicked(const QString& column);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;  // of the viewport

private:
    friend class GridDelegate;
    void applyWidths();
    void fitColumns();
    bool nextEditable(int& row, int& column) const;

    RecordSetModel* model_;
    GridDelegate* delegate_;
    QHash<QString, LookupSpec> lookups_;  // by column field, lower case
    QList<int> savedWidths_;
    QList<int> startWidths_;  // per column
    QList<bool> userSized_;   // per column
    bool fitting_ = false;    // widths being set by the grid itself
    bool allowInsert_ = false;
};

}  // namespace tessor::ui
