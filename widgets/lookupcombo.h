#pragma once

#include <QComboBox>
#include <QVariant>

#include <functional>

#include "widgets/recordsetmodel.h"

class QTableView;

namespace tessor::ui {

// What a lookup combo offers and stores.
struct LookupSpec {
    data::RecordSet* list = nullptr;           // the rows offered
    QString listKey = QStringLiteral("fID");  // the list's field whose value is stored
    QString displayField;                     // shown in the edit and found by typing
    QList<Column> columns;                    // shown in the drop-down; none: the display field
    bool allowClear = false;                  // the key may be cleared (an emptied text, or Delete)
    // A list read on demand (it holds only the rows asked for so far): fills `into` with
    // the rows whose display field starts with the text, by a limited query on the server.
    // The drop-down then shows those rows, and the one chosen joins the list.
    std::function<void(data::RecordSet& into, const QString& text)> search;
};

// A combo that picks a key from a list record set: several columns in the drop-down,
// one in the edit; typing drops the list down and finds the first row whose display
// field starts with the text. It stores nothing itself: bind it to a field with
// FieldLinks, or use it as the in-cell editor of a DataGrid (DataGrid::setLookup).
class LookupCombo : public QComboBox {
    Q_OBJECT

public:
    explicit LookupCombo(QWidget* parent = nullptr);
    explicit LookupCombo(const LookupSpec& desc, QWidget* parent = nullptr);
    ~LookupCombo() override;

    void setLookup(const LookupSpec& desc);
    const LookupSpec& lookup() const { return spec_; }
    QVariant key() const { return key_; }
    void setKey(const QVariant& key);  // shows the list row with this key; null: blank
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return readOnly_; }
    // Resolves the typed text to a row (equal text, else the first row starting with it;
    // an empty text clears when allowed) and reports a new key. False when nothing fits
    // (the text goes back to the key's).
    bool commitText();
    QTableView* listView() const { return view_; }

    void showPopup() override;

Q_SIGNALS:
    void keyChosen(const QVariant& key);  // the user chose a row, or cleared the key
    void doubleClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void choose(int row);
    void showKey();
    void typed(const QString& text);
    int findKey(const QVariant& key) const;
    int findText(const QString& text, bool prefix) const;
    QString displayOf(int row) const;
    QString keyDisplay() const { return keyDisplay(findKey(key_)); }  // the text of the key
    QString keyDisplay(int row) const;  // the same, the key found at row
    data::RecordSet* shown() const { return matches_ ? matches_ : spec_.list; }  // the drop-down's rows
    void search(const QString& text);

    LookupSpec spec_;
    data::RecordSet* matches_ = nullptr;  // a list read on demand: the rows found by the text
    QString searched_;
    RecordSetModel* model_ = nullptr;
    QTableView* view_ = nullptr;
    QVariant key_;
    int displayColumn_ = 0;
    bool readOnly_ = false;
    bool showing_ = false;
};

}  // namespace tessor::ui
