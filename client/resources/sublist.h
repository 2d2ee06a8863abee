#pragma once

#include <QString>
#include <QWidget>

#include <functional>

#include "dataset/recordset.h"

class QPushButton;

namespace tessor::ui {
class DataGrid;
}

namespace tessor::client {

// A list of rows under the window's current record (the master's fID as :fID), typed
// into in place, with buttons of its own to add, edit, delete, save and cancel. A row is
// saved or deleted at once, in a transaction of its own; a delete asks nothing.
class SubList : public QWidget {
    Q_OBJECT

public:
    SubList(const QString& title, const QString& sql, const QString& table, data::RecordSet* master, QWidget* window);

    data::RecordSet& rows() { return rows_; }
    ui::DataGrid* grid() const { return grid_; }
    QPushButton* button(const QString& name) const;  // "add", "edit", "delete", "save", "cancel"
    bool isEditing() const { return rows_.isEditing(); }

    // The checks before a row is written, outside any transaction: a refusal shows its
    // box and throws data::Abort.
    std::function<void(data::RecordSet&)> check;
    // What the user may do (rights, and whether there is a master row to work under).
    void allow(bool insert, bool edit, bool remove);

    void addRow();
    void editRow();
    void deleteRow();
    bool saveRow();
    void cancelRow();  // asks first
    void discard();    // drops the row's changes without asking

Q_SIGNALS:
    void editingChanged();

private:
    void updateButtons();

    data::RecordSet rows_;
    QWidget* window_;
    ui::DataGrid* grid_;
    QPushButton* add_;
    QPushButton* edit_;
    QPushButton* delete_;
    QPushButton* save_;
    QPushButton* cancel_;
    bool insert_ = false, editRight_ = false, remove_ = false;
};

}  // namespace tessor::client
