/*
 * Holds the product filter dialog and the condition it produces. The dialog reads product types
 * into QType, offers them in a tree combo, and takes a typed code and name; prepare() rereads the
 * types before each showing and keeps the entries. filter() turns the entries into a StockFilter:
 * chosenTypeCodes() widens the chosen type to every type below it, and Text::set() compiles each
 * typed text once, so matches() can test many rows without rebuilding anything.
 */
#include "client/stock/tfrmstoragefilter.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "client/lookups/lookups.h"
#include "client/masterdata/pickers/treecombo.h"
#include "client/session/tdmclient.h"
#include "dataset/filter.h"
#include "widgets/dataguard.h"

namespace tessor::client {

// Blank text makes the test inactive, so every value passes. With "%", each piece between the
// signs is escaped, the pieces are joined by ".*", and the result is anchored to the whole value.
// For example "ab%c" needs a value that starts with "ab" and ends with "c", so "AB-12c" matches
// and "xabc" does not; a lone "%" matches anything.
void StockFilter::Text::set(const QString& typed) {
    const QString t = typed.trimmed();
    active = !t.isEmpty();
    pattern = t.contains(u'%');
    exact = t;
    if (pattern) {
        QStringList parts = t.split(u'%');
        for (QString& p : parts) p = QRegularExpression::escape(p);
        re = QRegularExpression(QRegularExpression::anchoredPattern(parts.join(QStringLiteral(".*"))),
                                QRegularExpression::CaseInsensitiveOption |
                                    QRegularExpression::DotMatchesEverythingOption);
    }
}

// Both sides are trimmed, so surrounding spaces never decide a match. Without "%" the whole value
// must equal the text, ignoring case.
bool StockFilter::Text::matches(const QString& value) const {
    if (!active) return true;
    const QString v = value.trimmed();
    return pattern ? re.match(v).hasMatch() : v.compare(exact, Qt::CaseInsensitive) == 0;
}

StockFilter::StockFilter(const QSet<QString>& typeCodes, const QString& code, const QString& name) {
    // Codes are stored trimmed and upper case, the same way matches() normalizes the row's type
    // code before looking it up.
    for (const QString& t : typeCodes) types_.insert(t.trimmed().toUpper());
    code_.set(code);
    name_.set(name);
}

bool StockFilter::matches(const QString& typeCode, const QString& code, const QString& name) const {
    // An empty type set allows any type. Otherwise the row's type must be one of the codes, and
    // then both text tests must also pass.
    if (!types_.isEmpty() && !types_.contains(typeCode.trimmed().toUpper())) return false;
    return code_.matches(code) && name_.matches(name);
}

// Tests a row by its fTypeCode, fCode and fName columns.
bool StockFilter::matches(const data::RowView& row) const {
    return matches(row.value(QStringLiteral("fTypeCode")).toString(), row.value(QStringLiteral("fCode")).toString(),
                   row.value(QStringLiteral("fName")).toString());
}

// ----------------------------------------------------------------------------------------

TfrmStorageFilter::TfrmStorageFilter(QWidget* owner) : TfrmDailogBase(owner) {
    setWindowTitle(QStringLiteral("产品过滤"));
    // kept with its entries until its window closes: closing only hides it
    setAttribute(Qt::WA_DeleteOnClose, false);
    QType.setObjectName(QStringLiteral("QType"));
    QType.setSql(lookupDecl(Lookup::ProductTypes).sql());

    auto* group = new QGroupBox(QStringLiteral("检索条件"), this);
    ui::LookupSpec types;
    types.list = &QType;
    types.displayField = QStringLiteral("fName");
    types.allowClear = true;
    // fParentID is given as the parent field, so the combo lays the types out as a tree.
    cbType = new TreeCombo(types, QStringLiteral("fParentID"), group);
    cbType->setObjectName(QStringLiteral("cbType"));
    edCode = new QLineEdit(group);
    edCode->setObjectName(QStringLiteral("edCode"));
    edName = new QLineEdit(group);
    edName->setObjectName(QStringLiteral("edName"));
    const QString hint = QStringLiteral("（可用%模糊查询）");
    auto* grid = new QGridLayout(group);
    grid->addWidget(new QLabel(QStringLiteral("类　　别："), group), 0, 0);
    grid->addWidget(cbType, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("代　　码："), group), 1, 0);
    grid->addWidget(edCode, 1, 1);
    grid->addWidget(new QLabel(hint, group), 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("名　　称："), group), 2, 0);
    grid->addWidget(edName, 2, 1);
    grid->addWidget(new QLabel(hint, group), 2, 2);
    grid->setColumnMinimumWidth(1, 200);

    btClear = new QPushButton(QStringLiteral("清除[&C]"), this);
    btOK = new QPushButton(QStringLiteral("确定[&O]"), this);
    btCancel = new QPushButton(QStringLiteral("取消"), this);
    // Enter in the dialog presses OK, which accepts.
    btOK->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btClear);
    buttons->addStretch(1);
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);

    connect(btClear, &QPushButton::clicked, this, &TfrmStorageFilter::clearEntries);
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// The connection is set anew on each call and is null when there is no client instance. The chosen
// key is read before QType is reopened and set back afterwards, so rereading the types keeps the
// user's last choice.
void TfrmStorageFilter::prepare() {
    QType.setConnection(TdmClient::instance() ? &TdmClient::instance()->account() : nullptr);
    ui::guarded(this, [this] {
        const QVariant key = cbType->key();
        QType.close();
        QType.open();
        cbType->setKey(key);
    });
}

// A null key means no type, which later gives an empty type set and so any type.
void TfrmStorageFilter::clearEntries() {
    cbType->setKey(QVariant());
    edCode->clear();
    edName->clear();
}

QSet<QString> TfrmStorageFilter::chosenTypeCodes() const {
    QSet<QString> codes;
    const QVariant key = cbType->key();
    // No chosen type, or a list that is not open, gives an empty set, which StockFilter treats as
    // any type.
    if (key.isNull() || !QType.isActive()) return codes;
    const int id = QType.fieldIndex(QStringLiteral("fID"));
    const int parent = QType.fieldIndex(QStringLiteral("fParentID"));
    const int code = QType.fieldIndex(QStringLiteral("fCode"));
    // the chosen type and, level by level, the types whose parent is already taken
    QSet<QString> taken{data::keyText(key)};
    bool grew = true;
    // Each pass adds every row whose parent is already taken, and passes repeat while one added
    // something. For example, with 1 chosen, 2 under 1 and 3 under 2, a pass that scans 3 before 2
    // adds only 2. The next pass adds 3, and a third adds nothing and stops.
    while (grew) {
        grew = false;
        for (int r = 0; r < QType.recordCount(); ++r) {
            const QString k = data::keyText(QType.valueAt(r, id));
            if (!taken.contains(k) && taken.contains(data::keyText(QType.valueAt(r, parent)))) {
                taken.insert(k);
                grew = true;
            }
        }
    }
    // Taken ids become their fCode values; case is left as stored, since StockFilter upper-cases
    // them.
    for (int r = 0; r < QType.recordCount(); ++r)
        if (taken.contains(data::keyText(QType.valueAt(r, id)))) codes.insert(QType.valueAt(r, code).toString());
    return codes;
}

StockFilter TfrmStorageFilter::filter() const {
    return StockFilter(chosenTypeCodes(), edCode->text(), edName->text());
}

}  // namespace tessor::client
