/*
 * Lays out the tree windows and routes closing through the record core. Both closeEvent and reject
 * ask core_->allowClose() first and call closeEnded() after the base class has closed. core_ is
 * null until the window makes it, and both closing paths check for that; action and layOut use it
 * unchecked.
 */
#include "client/frameworks/tfrmtreebase.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

#include "client/frameworks/recordcore.h"

namespace tessor::client {

TfrmTreeBase::TfrmTreeBase(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmBase(owner, actionName, moduleId) {
    setWindowTitle(QStringLiteral("DBTree类型窗体的基类"));
    setWindowFlag(Qt::WindowMinMaxButtonsHint, true);
}

QAction* TfrmTreeBase::action(const QString& name) const { return core_->action(name); }

void TfrmTreeBase::layOut(QWidget* head, QWidget* mark, QWidget* tree, QWidget* pages, int treeWidth,
                          int pagesWidth) {
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(tree);
    split->addWidget(pages);
    // The stretch goes on index 1, so the pages take any width the window gains.
    split->setStretchFactor(1, 1);
    split->setSizes({treeWidth, pagesWidth});

    auto* top = new QHBoxLayout;
    top->addWidget(head, 1);
    top->addWidget(mark);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 4);
    // Set as the menu bar, the toolbar sits above the head row.
    layout->setMenuBar(core_->toolBar());
    layout->addLayout(top);
    layout->addWidget(split, 1);
}

void TfrmTreeBase::closeEvent(QCloseEvent* event) {
    // When the core refuses, the close event is ignored and the window stays open.
    if (core_ && !core_->allowClose()) {
        event->ignore();
        return;
    }
    TfrmBase::closeEvent(event);
    if (core_) core_->closeEnded();
}

void TfrmTreeBase::reject() {
    if (core_ && !core_->allowClose()) return;
    TfrmBase::reject();
    if (core_) core_->closeEnded();
}

}  // namespace tessor::client
