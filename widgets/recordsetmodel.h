#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QPointer>

#include "dataset/recordset.h"

class QAbstractItemView;

namespace tessor::ui {

// A column of a grid, tree or drop-down: a field of the record set and how it is shown.
// Written as {"fCode", "编号", 80} or {"rSumPrice", "金额", 100, true}.
struct Column {
    Column(const QString& field = {}, const QString& caption = {}, int width = 0, bool readOnly = false,
           Qt::Alignment alignment = {})
        : field(field), caption(caption), width(width), readOnly(readOnly), alignment(alignment) {}

    QString field;
    QString caption;           // empty: the field's label
    int width = 0;             // pixels; 0: the view's default
    bool readOnly = false;
    Qt::Alignment alignment;   // none: numbers right, the rest left
    QString editField;         // what an edit of the cell writes (a lookup column's key field); empty: field
};

// A table model over a record set: formatted texts, check boxes for Boolean fields,
// edits written through RecordSet::setValue (refusals shown in the error box, the cell
// left as it was). Cells are editable only while the record set is editing, or in
// auto-edit mode where an edit starts edit() itself.
class RecordSetModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum { KeyRole = Qt::UserRole + 1 };  // value of the column's edit field

    explicit RecordSetModel(data::RecordSet* rs, QObject* parent = nullptr);

    data::RecordSet* recordSet() const { return rs_.data(); }  // null once the record set is gone
    // Explicit columns; none: one column per visible field.
    void setColumns(const QList<Column>& columns);
    const Column& column(int column) const { return cols_[column].desc; }
    int columnOf(const QString& field) const;  // the column showing `field`, -1 when none
    int fieldOf(int column) const;             // the record set's field index, -1 when unknown
    int editFieldOf(int column) const;         // the field an edit of the column writes
    // The column showing `column` writes `editField` when edited (a lookup column its key).
    void setEditField(const QString& column, const QString& editField);

    void setReadOnly(bool readOnly);  // never editable
    void setAutoEdit(bool on);        // an edit in browse state starts edit() (a line grid)
    bool autoEdit() const { return autoEdit_; }
    // Editable only while `gate` is editing too (the bill's header for its line grid).
    void setEditGate(data::RecordSet* gate);
    bool canEdit() const;  // cells may be edited now (before the column's own rules)
    bool isEditable(const QModelIndex& index) const;
    // Refusals are shown over this widget.
    void setErrorParent(QWidget* parent) { errorParent_ = parent; }
    // Keeps the view's current row and the record set's cursor in step both ways.
    void followView(QAbstractItemView* view);

    // Writes `value` into `field` of `row` as an edit of the user would: moves the cursor
    // there, starts editing in auto-edit mode, shows a refusal. True when written.
    bool writeCell(int row, int field, const QVariant& value);

    int rowCount(const QModelIndex& parent = {}) const override;
    // A paged record set reads its next page as the view scrolls to its end.
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The text an editor starts from: numbers unformatted, dates as yyyy-MM-dd.
    static QString editText(const QVariant& value, data::FieldType type);

private:
    struct Resolved {
        Column desc;
        int field = -1;
        int editField = -1;
    };
    void resolve();
    void syncView(int row);
    void viewMoved(int row, int column);

    QPointer<data::RecordSet> rs_;
    QPointer<data::RecordSet> gate_;
    QPointer<QWidget> errorParent_;
    QPointer<QAbstractItemView> view_;
    QList<Column> specs_;
    QHash<QString, QString> editFields_;  // column field (lower case) -> edit field
    QList<Resolved> cols_;
    int rows_ = 0;
    bool readOnly_ = false;
    bool autoEdit_ = false;
    int following_ = 0;  // inside a change announced by the record set
    bool syncing_ = false;
    bool writing_ = false;
};

}  // namespace tessor::ui
