#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

#include "client/frameworks/fielddecl.h"
#include "client/lookups/lookups.h"
#include "dataset/recordset.h"

class QAction;
class QGridLayout;
class QHBoxLayout;
class QLabel;

namespace tessor::ui {
class DataGrid;
class FieldLinks;
}  // namespace tessor::ui

namespace tessor::client {

// One level of a plan (sections, processes, cells): the rows of the current parent row,
// held in the window while they are edited and written in one batch, with the parent's
// heading, a small tool bar, an editor and a grid. A window declares each level once.
class LevelPanel : public QWidget {
    Q_OBJECT

public:
    struct Decl {
        QString title;      // "工段计划编制"
        QString table;      // "tSection"
        QString parentKey;  // the row's reference to its parent's fID: "fMPSID"
        QString sql;        // reads the rows of :fID, the parent's fID
        // the definition catalogue: its columns after fID, fName and fRoleID, read for the
        // parent's fDefID (:def) when `definitionFilter` is set, whole otherwise
        QString definitionTable;
        QString definitionFilter;  // "fSecID"
        QStringList definitionCopies;  // further columns a definition gives: "fWCID"
        QList<QPair<QString, QString>> heading;  // captions and the parent's fields shown
        QString upHint, downHint;                // the arrows; empty: none
        bool insideParentDates = false;           // begin and end within the parent's
        QString outsideParentMessage;
    };

    LevelPanel(const Decl& decl, data::RecordSet* parent, QWidget* window);

    // Fields, editors (two to a row) and grid columns.
    void declare(const QList<FieldDecl>& fields);
    // A widget beside the editor of `field`.
    void addBeside(const QString& field, QWidget* widget);
    // The grid column showing `column` picks `keyField` from a list while the level is edited.
    void gridLookup(const QString& column, const QString& keyField, const ui::LookupSpec& list);
    // A widget under the editors.
    void addBelow(QWidget* widget);

    data::RecordSet& rows() { return rows_; }
    data::RecordSet& definitions() { return defs_; }
    LookupList* departments() { return &departments_; }
    ui::LookupSpec definitionSpec();
    ui::DataGrid* grid() const { return grid_; }
    ui::FieldLinks* links() const { return links_; }
    QAction* action(const QString& name) const;  // "add", "edit", "delete", "save", "cancel", "up", "down"

    bool isEditing() const { return editing_; }
    // The rows of the parent's current row again (always when `force`).
    void reload(bool force = false);
    // The commands as the window allows them: add, edit and delete; the arrows.
    void allow(bool change, bool arrows);

    // What the commands do.
    void add();
    void edit();
    void remove();
    bool save();
    void cancel();
    void discard();  // drops every held change without asking

    // The new row's defaults after the parent key and the sequence number.
    std::function<void(data::RecordSet& row, data::RecordSet& parent)> defaults;
    // Inside the save's transaction, after the rows were written.
    std::function<void()> afterWrite;
    // After the save committed.
    std::function<void()> afterCommit;
    // After a failed save, once rolled back.
    std::function<void()> afterFailure;

Q_SIGNALS:
    void editingChanged();
    void saved();
    void arrow(int step);  // -1 up, +1 down

private:
    void check(data::RecordSet& rs);
    void setEditing(bool on);
    void takeDefinition(data::RecordSet& rs);

    Decl decl_;
    data::RecordSet* parent_;
    QWidget* window_;
    data::RecordSet rows_;
    data::RecordSet defs_;
    LookupList departments_{Lookup::DepartmentNames};
    std::optional<QList<RequiredRule>> required_;
    QVariant loadedKey_;
    bool loaded_ = false;
    bool editing_ = false;
    bool changeAllowed_ = false;

    QList<QAction*> actions_;
    QGridLayout* editors_;
    QHash<QString, int> editorRow_;
    QHash<QString, int> editorColumn_;
    int placed_ = 0;
    QWidget* editorBox_;
    ui::DataGrid* grid_ = nullptr;
    ui::FieldLinks* links_;
    ui::FieldLinks* headingLinks_;
};

}  // namespace tessor::client
