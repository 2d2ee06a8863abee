#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <utility>

#include "dataset/recordset.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace tessor::ui {

class DateEdit;
class LookupCombo;

// A fixed item of a linked combo box: the text shown and the value stored.
using ComboItem = std::pair<QString, QVariant>;

// Binds existing editors of a window to fields of one record set. Each editor shows
// the current row's value and writes through RecordSet::setValue when the user is done
// with it (Enter, leaving it, a choice in a list or a click on a check box; a press on
// a toolbar or a shortcut writes first too). A refused value is shown in the error box
// and the editor goes back to the field's value; while the box is up (it takes the
// focus) nothing is written again. Editors are read-only whenever the record set is not
// editing, and for read-only or lookup fields; a read-only editor is no tab stop, so
// Tab and Enter pass over it.
class FieldLinks : public QObject {
    Q_OBJECT

public:
    // Refusals are shown over `window`.
    FieldLinks(data::RecordSet* rs, QWidget* window);

    void link(QLineEdit* edit, const QString& field);  // numbers right-aligned, in the field's format
    void link(QPlainTextEdit* memo, const QString& field);
    void link(DateEdit* edit, const QString& field);
    void link(QCheckBox* box, const QString& field);    // Boolean fields (0/1)
    // Fixed items; with none the combo's own texts are the stored values. For a list
    // read from a record set link a LookupCombo (its listKey may be a text field).
    void link(QComboBox* combo, const QString& field, const QList<ComboItem>& items = {});
    void link(LookupCombo* combo, const QString& field);  // stores the chosen key
    void link(QLabel* label, const QString& field);       // the formatted value, never edited

    // All editors read-only (true), or editable while the record set is editing (false).
    void setReadOnly(bool readOnly);
    // Writes what the editors hold and the record set has not seen yet; false when refused.
    bool commit();
    void refresh();  // shows the current row again, dropping what was typed
    // While held, the editors are not shown again at each change of the record set; they
    // are shown once, dropping what was typed, when the last hold ends. For an action that
    // changes the row and its state many times and lets nobody type meanwhile.
    void hold() { ++held_; }
    void release();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Kind { Line, Memo, Date, Check, Combo, Lookup, Label };
    struct Link {
        Kind kind;
        QPointer<QWidget> widget;
        QString field;
        QList<ComboItem> items;
        QString shown;  // the text last put into the editor
        bool untabbed = false;  // read-only: Tab passes over it
    };
    void add(Kind kind, QWidget* widget, const QString& field, const QList<ComboItem>& items = {});
    void show(Link& link);
    void showAll(bool keepTyped);
    bool commitLink(int i);
    bool write(Link& link, const QVariant& value);
    bool readOnly(const Link& link) const;
    bool typed(const Link& link) const;
    void applyReadOnly();
    void setTabStop(Link& link, bool on);
    QString editorText(const Link& link) const;

    QPointer<data::RecordSet> rs_;
    QPointer<QWidget> window_;
    QList<Link> links_;
    QHash<QObject*, int> byWidget_;
    bool forced_ = false;
    bool showing_ = false;
    bool lastWriteOk_ = true;
    bool busy_ = false;  // a value is being written (and perhaps refused in a box)
    int held_ = 0;
    bool heldChanges_ = false;  // something changed while held
};

}  // namespace tessor::ui
