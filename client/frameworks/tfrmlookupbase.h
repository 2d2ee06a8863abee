#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <memory>
#include <vector>

#include "client/lookups/lookups.h"
#include "client/shell/tfrmbase.h"
#include "widgets/fieldlinks.h"
#include "widgets/recordsetmodel.h"

class QComboBox;
class QFrame;
class QGridLayout;
class QLineEdit;
class QPushButton;

namespace tessor::data {
class RecordSet;
}
namespace tessor::ui {
class DateEdit;
class LookupCombo;
}  // namespace tessor::ui

namespace tessor::client {

// One condition of a search dialog, in the order the dialog shows and applies them.
struct SearchField {
    enum Kind {
        Number,   // a bill number: "%" makes a pattern, otherwise the exact number
        Text,     // exact text (manual number, maker, confirmer, terms)
        Decimal,  // a number compared as a number
        List,     // a key chosen from a list (customer, storage, department, …)
        Dates,    // from … "至" … to
        Choice,   // one of fixed items (text shown, value compared as text)
        Amounts,  // amounts from … "至" … to, applied when "from" is filled
    };
    Kind kind = Text;
    QString label;  // "单　　号："
    QString field;  // the column the clause tests
    QString hint;   // shown beside the edit, e.g. "(\"%%\")"
    // List: the rows offered (our own SQL), the key stored, the text shown and the columns
    QString listSql;
    QString listKey = QStringLiteral("fID");
    QString display = QStringLiteral("fName");
    QList<ui::Column> columns;
    QList<ui::ComboItem> items;  // Choice
    bool couple = false;         // Amounts: typing "from" copies it into "to"

    static SearchField number(const QString& label, const QString& field,
                              const QString& hint = QStringLiteral("(\"%%\")"));
    static SearchField text(const QString& label, const QString& field);
    static SearchField decimal(const QString& label, const QString& field);
    static SearchField list(const QString& label, const QString& field, const QString& sql, const QString& display,
                            const QList<ui::Column>& columns, const QString& key = QStringLiteral("fID"));
    // A list over a named lookup of coded rows (customers, providers, products):
    // chosen by its key, shown by code, listed with code and name.
    static SearchField list(const QString& label, const QString& field, Lookup name);
    static SearchField dates(const QString& label, const QString& field);
    static SearchField choice(const QString& label, const QString& field, const QList<ui::ComboItem>& items);
    static SearchField amounts(const QString& label, const QString& field, bool couple);
};

// A search dialog as data: its caption and its conditions.
struct SearchDecl {
    QString caption;
    QList<SearchField> fields;
};

// The base of every search dialog: the conditions of a declaration on Panel1, and
// "确定", "取消", "清除". OK rebuilds Conditions (clauses each beginning with " and ")
// from the controls that are not empty; Cancel leaves it as it was. Closing only hides
// the dialog, so it keeps its entries for the next search of its bill window.
class TfrmLookupBase : public TfrmBase {
    Q_OBJECT
public:
    // Opens the lists of the List conditions; throws DbError when one cannot be read.
    TfrmLookupBase(QWidget* owner, const SearchDecl& decl);
    ~TfrmLookupBase() override;

    QString Conditions;

    const SearchDecl& decl() const { return decl_; }
    // The controls of condition `i` (null where the kind has none).
    QLineEdit* edit(int i) const;  // an Amounts condition's "from"
    QLineEdit* upto(int i) const;  // its "to"
    ui::LookupCombo* combo(int i) const;
    ui::DateEdit* fromDate(int i) const;
    ui::DateEdit* toDate(int i) const;
    int indexOf(const QString& field) const;  // the condition testing `field`, -1 when none

    QFrame* Panel1;
    QPushButton* bitbtnOk;
    QPushButton* bitbtnClose;
    QPushButton* bitbtnClear;

    // What OK and Clear do (also for tests).
    bool bitbtnOkClick();  // false when a value was refused (the box says why)
    void bitbtnClearClick();
    // The conditions the controls hold now. Throws DataError for a refused value.
    QString buildConditions() const;

private:
    struct Control {
        QLineEdit* edit = nullptr;  // Amounts: "from"
        QLineEdit* upto = nullptr;  // Amounts: "to"
        QComboBox* choice = nullptr;
        ui::LookupCombo* combo = nullptr;
        ui::DateEdit* from = nullptr;
        ui::DateEdit* to = nullptr;
    };
    void fromChosen(int i);
    void toChosen(int i);

    SearchDecl decl_;
    QList<Control> controls_;
    std::vector<std::unique_ptr<data::RecordSet>> lists_;
};

}  // namespace tessor::client
