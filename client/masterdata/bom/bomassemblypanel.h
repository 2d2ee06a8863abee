#pragma once

#include <QList>
#include <QWidget>

class QLabel;
class QLineEdit;
class QStackedWidget;
class QToolButton;

namespace tessor::data {
class RecordSet;
}
namespace tessor::ui {
class DataGrid;
class FieldLinks;
}  // namespace tessor::ui

namespace tessor::client {

class LookupList;

// The right side of the BOM window: the current assembly (a read-only panel over
// `parent`, or for a new BOM the entry of its parent product), its component `lines` in
// a grid, and the current line's notes.
class BomAssemblyPanel : public QWidget {
public:
    // Refusals of the notes are shown over `window`.
    BomAssemblyPanel(data::RecordSet& parent, data::RecordSet& lines, LookupList& products, QWidget* window);

    ui::DataGrid* grid() const { return grid_; }
    ui::FieldLinks* lineLinks() const { return lineLinks_; }
    QLineEdit* entryCode() const { return entryCode_; }
    QToolButton* entryButton() const { return entryButton_; }

    void showEntry(bool entry);  // the entry panel instead of the read-only one
    bool isEntryShown() const;
    // The values of the product chosen in the entry (blank for 0 or one `products` lacks).
    void showEntryProduct(LookupList& products, int productId);
    void setEditable(bool editable);  // the grid and the notes

private:
    QWidget* makeParentPanel(data::RecordSet& parent, QWidget* window);
    QWidget* makeEntryPanel();

    QStackedWidget* panels_;
    QLineEdit* entryCode_ = nullptr;
    QToolButton* entryButton_ = nullptr;
    QList<QLabel*> entryValues_;
    ui::DataGrid* grid_;
    QLineEdit* notes_;
    ui::FieldLinks* lineLinks_;
};

}  // namespace tessor::client
