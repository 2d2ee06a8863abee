#pragma once

#include "client/shell/tfrmbase.h"
#include "dataset/recordset.h"

class QLineEdit;

namespace tessor::ui {
class DataGrid;
}

namespace tessor::client {

// "导出模板": saves the open plan as the template of the same ID, its sections,
// processes and cells stored by the database.
class TfrmTempleteAdd : public TfrmBase {
    Q_OBJECT

public:
    TfrmTempleteAdd(int mpsId, QWidget* owner);

    // "保存(&S)": true when written (the dialog then closes with OK).
    bool save();

    QLineEdit* nameEdit() const { return name_; }
    QLineEdit* notesEdit() const { return notes_; }
    data::RecordSet& templates() { return templates_; }

private:
    int mpsId_;
    data::RecordSet templates_;
    ui::DataGrid* grid_;
    QLineEdit* name_;
    QLineEdit* notes_;
};

}  // namespace tessor::client
