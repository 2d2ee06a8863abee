/*
 * Builds the BOM window's assembly side. A two-page stack holds a read-only view of the parent
 * product and an entry page for choosing one. Below it are a grid of component lines with a
 * product combo on the code column, and a notes edit bound to the current line. The window
 * switches pages with showEntry and fills the entry page through showEntryProduct. The grid, the
 * links, the entry edit and its button are handed out so the window can wire them.
 */
#include "client/masterdata/bom/bomassemblypanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "client/lookups/lookups.h"
#include "client/masterdata/bom/bomlines.h"
#include "widgets/datagrid.h"
#include "widgets/enterfocus.h"
#include "widgets/fieldlinks.h"
#include "widgets/valuegrid.h"

namespace tessor::client {

BomAssemblyPanel::BomAssemblyPanel(data::RecordSet& parent, data::RecordSet& lines, LookupList& products,
                                   QWidget* window)
    : QWidget(window) {
    // Page 0 is the read-only parent panel and page 1 the entry panel; showEntry and isEntryShown
    // depend on this order.
    panels_ = new QStackedWidget(this);
    panels_->addWidget(makeParentPanel(parent, window));
    panels_->addWidget(makeEntryPanel());

    grid_ = makeBomGrid(lines, products,
                        {{QStringLiteral("sCode"), QStringLiteral("子产品代码"), 110},
                         {QStringLiteral("sName"), QStringLiteral("名称"), 140},
                         {QStringLiteral("sUnit"), QStringLiteral("单位"), 50},
                         {QStringLiteral("fQty"), QStringLiteral("用量"), 70},
                         {QStringLiteral("sColor"), QStringLiteral("颜色"), 70},
                         {QStringLiteral("sSpec"), QStringLiteral("规格"), 140}},
                        100, this);
    grid_->setRowSelect(false);

    notes_ = new QLineEdit(this);
    // The links are parented to the window, not to this panel, which is where the header says
    // refusals of the notes are shown.
    lineLinks_ = new ui::FieldLinks(&lines, window);
    lineLinks_->link(notes_, QStringLiteral("fNotes"));
    auto* notesRow = new QHBoxLayout;
    notesRow->addWidget(new QLabel(QStringLiteral("备　　注"), this));
    notesRow->addWidget(notes_, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panels_);
    layout->addWidget(grid_, 1);
    layout->addLayout(notesRow);
}

QWidget* BomAssemblyPanel::makeParentPanel(data::RecordSet& parent, QWidget* window) {
    auto* panel = new QWidget(panels_);
    auto* links = new ui::FieldLinks(&parent, window);
    auto* grid = new ui::ValueGrid(panel, 3);
    for (const auto& [caption, field] :
         {std::pair{"父产品编号", "fCode"}, {"名　　称", "fName"}, {"规　　格", "fSpec"}, {"颜　　色", "fColor"},
          {"计量单位", "fUnitsName"}, {"等　　级", "fLevel"}}) {
        QLabel* value = grid->addValue(QString::fromUtf8(caption), true);
        // Each value label is named after its field, for example parent_fCode.
        value->setObjectName(QStringLiteral("parent_") + QString::fromLatin1(field));
        links->link(value, QString::fromLatin1(field));
    }
    return panel;
}

QWidget* BomAssemblyPanel::makeEntryPanel() {
    auto* panel = new QWidget(panels_);
    auto* grid = new ui::ValueGrid(panel, 3);
    entryCode_ = new QLineEdit(panel);
    entryCode_->setProperty(kKeepEnter, true);
    entryButton_ = new QToolButton(panel);
    entryButton_->setText(QStringLiteral("…"));
    auto* codeBox = new QHBoxLayout;
    codeBox->setContentsMargins(0, 0, 0, 0);
    codeBox->setSpacing(0);
    codeBox->addWidget(entryCode_);
    codeBox->addWidget(entryButton_);
    grid->addLayout(QStringLiteral("父产品编号"), codeBox);
    // The five labels are stored in order, and showEntryProduct fills them by position. This
    // caption list and the field list there must therefore stay in the same order.
    for (const char* caption : {"名　　称", "规　　格", "颜　　色", "计量单位", "等　　级"})
        entryValues_ << grid->addValue(QString::fromUtf8(caption), true);
    return panel;
}

void BomAssemblyPanel::showEntry(bool entry) { panels_->setCurrentIndex(entry ? 1 : 0); }

bool BomAssemblyPanel::isEntryShown() const { return panels_->currentIndex() == 1; }

void BomAssemblyPanel::showEntryProduct(LookupList& products, int productId) {
    // Ids of 0 or below skip the search. The values are read with text() only after a successful
    // locate.
    const bool found = productId > 0 && products.locate(QStringLiteral("fID"), {productId});
    // The code edit is overwritten only on a match. A code that finds nothing stays as typed,
    // while the values beside it are blanked.
    if (found) entryCode_->setText(products.text(QStringLiteral("fCode")));
    int i = 0;
    for (const char* f : {"fName", "fSpec", "fColor", "fUnitsName", "fLevel"})
        entryValues_[i++]->setText(found ? products.text(QString::fromLatin1(f)) : QString());
}

void BomAssemblyPanel::setEditable(bool editable) {
    grid_->setReadOnly(!editable);
    notes_->setEnabled(editable);
}

}  // namespace tessor::client
