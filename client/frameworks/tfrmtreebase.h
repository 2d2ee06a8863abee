#pragma once

#include "client/shell/tfrmbase.h"

class QAction;

namespace tessor::client {

class RecordCore;

// The base of tree-shaped windows ("DBTree类型窗体的基类"): its caption, and the record
// core a window builds its actions on, which is asked before the window closes.
class TfrmTreeBase : public TfrmBase {
    Q_OBJECT

public:
    TfrmTreeBase(QWidget* owner, const QString& actionName = {}, int moduleId = 0);

    QAction* action(const QString& name) const;

protected:
    // The tree windows' layout: the toolbar, the head with the state mark on its right, and
    // the tree beside the pages, which take the room the window gains.
    void layOut(QWidget* head, QWidget* mark, QWidget* tree, QWidget* pages, int treeWidth, int pagesWidth);
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

    RecordCore* core_ = nullptr;  // made by the window
};

}  // namespace tessor::client
