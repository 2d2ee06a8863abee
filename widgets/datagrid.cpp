/*
 * Binds a QTableView to a RecordSetModel and a GridDelegate, which makes and writes the cell
 * editors. Enter in an open editor is caught by the delegate's event filter, which writes the
 * value through commitOpen and then calls moveToNextCell. Enter with no editor open reaches
 * keyPressEvent instead. Column widths go through applyWidths, which records the starting widths,
 * and fitColumns, which shares out the spare width. The fitting_ flag marks resizes the grid makes
 * itself, so the sectionResized handler only counts drags by the user. registerCommit makes a
 * click outside the grid write any open editor first.
 */
#include "widgets/datagrid.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QStyledItemDelegate>

#include "widgets/dataguard.h"
#include "widgets/enterfocus.h"

namespace tessor::ui {

// Editors of the grid's cells: a lookup combo in lookup columns, a line edit elsewhere.
// Enter writes the cell at once and moves on; a refused value closes the editor and
// leaves the cell as it was.
class GridDelegate : public QStyledItemDelegate {
public:
    // The grid is the QObject parent, so the delegate is deleted with the grid; friendship lets it
    // read model_ and lookups_.
    explicit GridDelegate(DataGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    // The cell's field is lower-cased to match the keys that setLookup stores. The returned
    // pointer points into lookups_ and is only good until that hash changes. A column out of range
    // gives nullptr, the same as a column with no lookup.
    const LookupSpec* lookupFor(int column) const {
        if (column < 0 || column >= grid_->model_->columnCount()) return nullptr;
        auto it = grid_->lookups_.constFind(grid_->model_->column(column).field.toLower());
        return it == grid_->lookups_.constEnd() ? nullptr : &it.value();
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QWidget* editor = nullptr;
        if (const LookupSpec* desc = lookupFor(index.column())) {
            auto* combo = new LookupCombo(*desc, parent);
            const QString column = grid_->model_->column(index.column()).field;
            // The field name is captured by value, so the handler does not depend on the index
            // after the editor closes. The combo's choice is written without moving on, and only
            // then is the signal sent.
            QObject::connect(combo, &LookupCombo::doubleClicked, grid_, [grid = grid_, column] {
                grid->commitEditor();
                Q_EMIT grid->lookupDoubleClicked(column);
            });
            editor = combo;
        } else {
            editor = QStyledItemDelegate::createEditor(parent, option, index);
            if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
                // The editor uses the cell's display alignment, so typed text stays where the
                // shown text was.
                edit->setAlignment(Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt()));
                // editFieldOf gives the record-set field this column writes. A string field with a
                // positive size caps how many characters can be typed.
                const int f = grid_->model_->editFieldOf(index.column());
                const data::FieldDef& def = grid_->recordSet()->fieldDef(f);
                if (def.type == data::FieldType::String && def.size > 0) edit->setMaxLength(def.size);
            }
        }
        editor->setProperty(kKeepEnter, true);
        // open_ is the only editor commitOpen and the Enter filter act on. Because it is a
        // QPointer, it becomes null by itself if the editor is deleted.
        open_ = editor;
        return editor;
    }

    void destroyEditor(QWidget* editor, const QModelIndex& index) const override {
        // The pointer is cleared only when it is this editor, since a newer editor may already
        // have been recorded.
        if (editor == open_) open_ = nullptr;
        QStyledItemDelegate::destroyEditor(editor, index);
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        if (auto* combo = qobject_cast<LookupCombo*>(editor)) {
            // The combo is loaded from KeyRole, the stored key, not from the shown text.
            combo->setKey(index.data(RecordSetModel::KeyRole));
            combo->lineEdit()->selectAll();  // a key that opened the editor replaces the text
        } else
            QStyledItemDelegate::setEditorData(editor, index);
    }

    // lastOk_ holds the model's setData result, so commitOpen can tell a refused value. The
    // base-class branch leaves lastOk_ as it was (commitOpen sets it to true first).
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        if (auto* combo = qobject_cast<LookupCombo*>(editor)) {
            combo->commitText();
            lastOk_ = model->setData(index, combo->key(), RecordSetModel::KeyRole);
        } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
            lastOk_ = model->setData(index, edit->text(), Qt::EditRole);
        } else {
            QStyledItemDelegate::setModelData(editor, model, index);
        }
    }

    // Writes the open editor and closes it; false when the value was refused.
    bool commitOpen(bool moveOn) {
        // With no open editor this reports success. Otherwise commitData is routed by the view to
        // setModelData, and lastOk_ is read after it. The editor is closed whatever the result, so
        // a refused value leaves the model's old value showing. The grid moves on only when moveOn
        // is set and the write succeeded.
        QWidget* editor = open_;
        if (!editor) return true;
        lastOk_ = true;
        committing_ = true;
        Q_EMIT commitData(editor);
        committing_ = false;
        const bool ok = lastOk_;
        Q_EMIT closeEditor(editor, QAbstractItemDelegate::NoHint);
        if (ok && moveOn) grid_->moveToNextCell();
        return ok;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            // Only Return or Enter with no modifier besides the keypad one counts, and only on the
            // open editor widget itself. Consuming the event keeps the base filter from handling
            // the same key.
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                !(key->modifiers() & ~Qt::KeypadModifier) && watched == open_) {
                commitOpen(true);
                return true;
            }
        }
        // A focus change while commitData runs must not trigger the base class's commit-and-close
        // on focus out a second time.
        if (event->type() == QEvent::FocusOut && committing_) return true;
        return QStyledItemDelegate::eventFilter(watched, event);
    }

private:
    DataGrid* grid_;
    // mutable because the const overrides createEditor and destroyEditor update it.
    mutable QPointer<QWidget> open_;
    mutable bool lastOk_ = true;
    // True only while commitOpen emits commitData.
    bool committing_ = false;
};

DataGrid::DataGrid(data::RecordSet* rs, QWidget* parent) : QTableView(parent) {
    model_ = new RecordSetModel(rs, this);
    model_->setErrorParent(this);
    setModel(model_);
    delegate_ = new GridDelegate(this);
    setItemDelegate(delegate_);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // AnyKeyPressed lets a typed character open the editor on the current cell.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    setWordWrap(false);
    verticalHeader()->hide();
    // Rows are the font height plus 8 pixels.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setHighlightSections(false);
    model_->followView(this);
    // Before a reset the current widths are saved, and fitting_ stays set, so resizes made by the
    // reset are not taken as user resizes.
    connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        savedWidths_.clear();
        for (int c = 0; c < model_->columnCount(); ++c) savedWidths_ << columnWidth(c);
        fitting_ = true;
    });
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        // The saved widths are put back only when the column count is unchanged and the starting
        // widths line up. For example, 4 saved widths with 4 columns are restored and then
        // refitted. Any other count rebuilds the starting widths and clears the user-sized flags.
        if (savedWidths_.size() == model_->columnCount() && startWidths_.size() == savedWidths_.size()) {
            for (int c = 0; c < savedWidths_.size(); ++c) setColumnWidth(c, savedWidths_[c]);
            fitting_ = false;
            fitColumns();
        } else {
            fitting_ = false;
            applyWidths();
        }
    });
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int size) {
        // A resize to 0, as when a section is hidden, does not count as a user resize. A real drag
        // fixes that column's width and refits the others.
        if (fitting_ || column < 0 || column >= userSized_.size() || size == 0) return;
        userSized_[column] = true;
        fitColumns();
    });
    // The grid is both the watched widget and the owner, so the registration ends with the grid.
    // Its cell editors are child widgets, so focus in them also counts.
    registerCommit(this, this, [this] { return commitEditor(); });
}

void DataGrid::setColumns(const QList<Column>& columns) {
    model_->setColumns(columns);
    // New columns need new starting widths and user-sized flags before fitColumns can run.
    applyWidths();
}

// A declared width above 0 is applied; any other column keeps its current width as its start.
// Every column's user-sized flag is cleared. fitting_ keeps these setColumnWidth calls from being
// counted as user resizes.
void DataGrid::applyWidths() {
    startWidths_.clear();
    userSized_.clear();
    fitting_ = true;
    for (int c = 0; c < model_->columnCount(); ++c) {
        if (model_->column(c).width > 0) setColumnWidth(c, model_->column(c).width);
        startWidths_ << columnWidth(c);
        userSized_ << false;
    }
    fitting_ = false;
    fitColumns();
}

void DataGrid::fitColumns() {
    // Nothing is done while the lists are out of step with the model's columns, that is, before
    // applyWidths has run for a new set of columns.
    if (fitting_ || startWidths_.size() != model_->columnCount()) return;
    int fixed = 0, start = 0, lastFree = -1;
    for (int c = 0; c < startWidths_.size(); ++c) {
        if (isColumnHidden(c)) continue;
        if (userSized_[c]) {
            fixed += columnWidth(c);
        } else {
            start += startWidths_[c];
            lastFree = c;
        }
    }
    if (lastFree < 0 || start <= 0) return;
    // Spare width is never negative, so free columns never go below their starting widths. Worked
    // example: viewport 500, free columns starting at 100 and 200, and one user-sized column at
    // 50. Then fixed = 50, start = 300 and spare = 150. The first column gets 150·100/300 = 50 and
    // becomes 150; the last gets 150 − 50 = 100 and becomes 300. The total is 500.
    const int spare = qMax(0, viewport()->width() - fixed - start);
    fitting_ = true;
    int given = 0;
    for (int c = 0; c < startWidths_.size(); ++c) {
        if (isColumnHidden(c) || userSized_[c]) continue;
        // the last free column takes what rounding left over
        const int extra = c == lastFree ? spare - given : int(qint64(spare) * startWidths_[c] / start);
        given += extra;
        // Only changed widths are set, which avoids needless sectionResized signals.
        if (columnWidth(c) != startWidths_[c] + extra) setColumnWidth(c, startWidths_[c] + extra);
    }
    fitting_ = false;
}

void DataGrid::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    fitColumns();
}

void DataGrid::setRowSelect(bool on) { setSelectionBehavior(on ? SelectRows : SelectItems); }

void DataGrid::setLookup(const QString& column, const QString& keyField, const LookupSpec& desc) {
    // The key is stored in lower case to match lookupFor's search.
    lookups_.insert(column.toLower(), desc);
    // Saved widths are dropped, and the starting widths and user-sized flags are rebuilt from the
    // declared widths.
    savedWidths_.clear();
    model_->setEditField(column, keyField);
    applyWidths();
}

void DataGrid::setCurrentColumn(int column) {
    // Does nothing without a record set, without a current record, or with a column out of range.
    if (!recordSet()) return;
    const int row = recordSet()->currentIndex();
    if (row < 0 || column < 0 || column >= model_->columnCount()) return;
    setCurrentIndex(model_->index(row, column));
}

bool DataGrid::commitEditor() { return delegate_->commitOpen(false); }

bool DataGrid::nextEditable(int& row, int& column) const {
    // while cells can be edited, Enter passes over the ones that cannot
    const bool editing = [&] {
        for (int c = 0; c < model_->columnCount(); ++c)
            if (model_->isEditable(model_->index(row, c))) return true;
        return false;
    }();
    for (int r = row; r < model_->rowCount(); ++r) {
        // The search starts after the given column (a column of -1 starts at 0), then carries on
        // from column 0 of each following row. row and column change only when a cell is found.
        for (int c = (r == row ? column + 1 : 0); c < model_->columnCount(); ++c) {
            if (isColumnHidden(c)) continue;
            if (editing && !model_->isEditable(model_->index(r, c))) continue;
            row = r;
            column = c;
            return true;
        }
    }
    return false;
}

void DataGrid::moveToNextCell() {
    data::RecordSet* rs = recordSet();
    if (!rs) return;
    const QModelIndex cur = currentIndex();
    // With no current index, the search starts before the first column of the record set's current
    // row.
    int row = cur.isValid() ? cur.row() : rs->currentIndex();
    int column = cur.isValid() ? cur.column() : -1;
    if (row >= 0) {
        int r = row, c = column;
        if (nextEditable(r, c)) {
            setCurrentIndex(model_->index(r, c));
            return;
        }
    }
    // past the last cell: a new line, when the grid takes one now
    if (!allowInsert_ || !model_->canEdit() || model_->columnCount() == 0) return;
    // An inserted line that is still unmodified is reused, so pressing Enter on an empty new line
    // does not stack blank lines. A refused append shows the error and stays put.
    if (!(rs->state() == data::RecordSet::Insert && !rs->isModified()))
        if (!guarded(this, [rs] { rs->append(); }, QStringLiteral("存盘失败!"))) return;
    int r = rs->currentIndex(), c = -1;
    // The grid moves only if the first stop found lies in the row that is now current.
    if (r >= 0 && nextEditable(r, c) && r == rs->currentIndex()) setCurrentIndex(model_->index(r, c));
}

void DataGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    // A left double-click on a lookup cell sends the signal instead of the base class's handling,
    // which would open the editor.
    if (index.isValid() && event->button() == Qt::LeftButton && delegate_->lookupFor(index.column())) {
        Q_EMIT lookupDoubleClicked(model_->column(index.column()).field);
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
}

void DataGrid::keyPressEvent(QKeyEvent* event) {
    data::RecordSet* rs = recordSet();
    const bool plain = !(event->modifiers() & ~Qt::KeypadModifier);
    // Enter with an editor open is handled by the delegate's filter, so here it only applies
    // outside editing.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && plain && state() != EditingState) {
        moveToNextCell();
        return;
    }
    // Escape cancels the record set's edit only in auto-edit mode, on an editable cell and with no
    // editor open. With an editor open, Escape goes to the editor.
    if (event->key() == Qt::Key_Escape && plain && state() != EditingState && rs && rs->isEditing() &&
        model_->autoEdit() && model_->isEditable(currentIndex())) {
        guarded(this, [rs] { rs->cancel(); });
        return;
    }
    QTableView::keyPressEvent(event);
}

}  // namespace tessor::ui
