#pragma once

#include <QRegularExpression>
#include <QSet>
#include <QString>

#include "client/frameworks/tfrmdailogbase.h"
#include "dataset/recordset.h"

class QLineEdit;
class QPushButton;

namespace tessor::client {

class TreeCombo;

// The condition of the stock filter, tested on rows the list has already read. What the
// user typed is compared as a value, never put into SQL or a filter text.
class StockFilter {
public:
    StockFilter() = default;
    // typeCodes: the codes of the chosen product type and all its sub-types (empty: any
    // type); code and name as typed: with "%" a pattern in which only "%" is a wildcard,
    // otherwise the whole text. Letters compare without regard to case.
    StockFilter(const QSet<QString>& typeCodes, const QString& code, const QString& name);

    bool isEmpty() const { return types_.isEmpty() && !code_.active && !name_.active; }
    bool matches(const QString& typeCode, const QString& code, const QString& name) const;
    bool matches(const data::RowView& row) const;

private:
    struct Text {
        bool active = false;
        bool pattern = false;
        QString exact;
        QRegularExpression re;
        void set(const QString& typed);
        bool matches(const QString& value) const;
    };
    QSet<QString> types_;  // upper case
    Text code_, name_;
};

// "产品过滤": a product type (from a tree of types, parents selectable), a code and a
// name. The window that owns it keeps it, with its last entries, until it closes.
class TfrmStorageFilter : public TfrmDailogBase {
    Q_OBJECT
public:
    explicit TfrmStorageFilter(QWidget* owner);

    data::RecordSet QType;  // fID, fParentID, fCode, fName (code_name)
    TreeCombo* cbType;
    QLineEdit* edCode;
    QLineEdit* edName;
    QPushButton* btClear;  // "清除[&C]"
    QPushButton* btOK;     // "确定[&O]"
    QPushButton* btCancel; // "取消"

    // The condition of the entries as they are now, built from scratch.
    StockFilter filter() const;
    // The chosen type and every type below it.
    QSet<QString> chosenTypeCodes() const;
    void clearEntries();

    // Before each showing: the types as they are now, the last entries kept.
    void prepare();
};

}  // namespace tessor::client
