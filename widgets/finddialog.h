#pragma once

#include <QDialog>
#include <QPointer>

#include "widgets/recordsetmodel.h"

class QLineEdit;
class QTableView;

namespace tessor::ui {

// The find dialog over a record set: caption "查找", the chosen columns, whole-row
// selection; typing finds the first row whose first column starts with the text;
// OK, Enter or a double click moves the record set to the chosen row.
class FindDialog : public QDialog {
    Q_OBJECT

public:
    FindDialog(data::RecordSet* rs, const QList<Column>& columns, QWidget* parent = nullptr);

    QLineEdit* searchEdit() const { return search_; }
    QTableView* view() const { return view_; }
    int chosenRow() const;  // the row selected in the dialog, -1 when none

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void find(const QString& text);

    QPointer<data::RecordSet> rs_;
    RecordSetModel* model_;
    QLineEdit* search_;
    QTableView* view_;
};

}  // namespace tessor::ui
