/*
 * A search dialog listing a record set through a read-only RecordSetModel in a single-selection
 * table. Typing in the search line moves the table to the first row whose first column starts with
 * the text, reading the rest of a paged set when needed. Arrow and page keys pressed in the search
 * line are forwarded to the table. Accepting moves the record set to the selected row, and a
 * failed move keeps the dialog open.
 */
#include "widgets/finddialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "widgets/dataguard.h"
#include "widgets/enterfocus.h"

namespace tessor::ui {

FindDialog::FindDialog(data::RecordSet* rs, const QList<Column>& columns, QWidget* parent)
    : QDialog(parent), rs_(rs), model_(new RecordSetModel(rs, this)), search_(new QLineEdit(this)),
      view_(new QTableView(this)) {
    setWindowTitle(QStringLiteral("查找"));
    model_->setColumns(columns);
    model_->setReadOnly(true);
    view_->setModel(model_);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->verticalHeader()->hide();
    view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 8);
    view_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    view_->setWordWrap(false);
    view_->setStyleSheet(QStringLiteral("QTableView { background: white; }"));
    int width = 0;
    for (int c = 0; c < columns.size(); ++c) {
        // Columns without a width get 120 pixels, and the sum sizes the dialog.
        const int w = columns[c].width > 0 ? columns[c].width : 120;
        view_->setColumnWidth(c, w);
        width += w;
    }
    // kKeepEnter leaves Enter in the search line to the dialog, so the Enter filter does not turn
    // it into Tab.
    search_->setProperty(kKeepEnter, true);
    search_->installEventFilter(this);

    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &FindDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &FindDialog::reject);
    // textEdited rather than textChanged, so the clear() in showEvent does not start a search.
    connect(search_, &QLineEdit::textEdited, this, &FindDialog::find);
    connect(view_, &QTableView::doubleClicked, this, &FindDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(search_);
    layout->addWidget(view_);
    layout->addLayout(buttons);
    // The width is the columns' sum plus 40, at least 300; three unsized columns give 360 + 40 =
    // 400.
    resize(qMax(300, width + 40), 300);
}

void FindDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    const int row = rs_ ? rs_->currentIndex() : -1;
    // The dialog opens on the record set's current row when the model already holds it.
    if (row >= 0 && row < model_->rowCount()) view_->setCurrentIndex(model_->index(row, 0));
    search_->clear();
    search_->setFocus();
}

int FindDialog::chosenRow() const {
    const QModelIndex i = view_->currentIndex();
    return i.isValid() ? i.row() : -1;
}

void FindDialog::find(const QString& text) {
    // Empty text keeps the current row.
    if (text.isEmpty() || model_->columnCount() == 0) return;
    auto search = [&](int from) {
        for (int r = from; r < model_->rowCount(); ++r)
            if (model_->index(r, 0).data().toString().startsWith(text, Qt::CaseInsensitive)) {
                view_->setCurrentIndex(model_->index(r, 0));
                view_->scrollTo(model_->index(r, 0));
                return true;
            }
        return false;
    };
    // A hit among the rows already loaded, or nothing left to fetch, ends the search.
    if (search(0) || !rs_ || !rs_->canFetchMore()) return;
    // a paged set: the rows not read yet
    const int from = model_->rowCount();
    // After fetchAll(), only the newly read rows are searched, since the earlier ones already
    // failed; a failed fetch skips the search.
    if (guarded(this, [&] { rs_->fetchAll(); })) search(from);
}

bool FindDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == search_ && event->type() == QEvent::KeyPress) {
        // the arrows and page keys walk the list while the search text keeps the focus
        const int k = static_cast<QKeyEvent*>(event)->key();
        if (k == Qt::Key_Up || k == Qt::Key_Down || k == Qt::Key_PageUp || k == Qt::Key_PageDown) {
            // The same key event is delivered to the table, which moves its current row.
            QApplication::sendEvent(view_, event);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void FindDialog::accept() {
    const int row = chosenRow();
    // With no selection the dialog accepts without moving; a move that guarded() reports as failed
    // keeps it open.
    if (row >= 0 && rs_ && !guarded(this, [&] { rs_->moveTo(row); })) return;
    QDialog::accept();
}

}  // namespace tessor::ui
