#pragma once

#include "widgets/lookupcombo.h"

class QTreeView;

namespace tessor::ui {
class TreeModel;
}

namespace tessor::client {

// A lookup combo whose drop-down is a tree over the list's key and parent fields (the
// tree-coded catalogues: product types, areas); every node, parents too, can be chosen.
// Typing still finds the first row whose display text starts with what was typed.
class TreeCombo : public ui::LookupCombo {
    Q_OBJECT

public:
    // desc.list holds fID, fParentID and the display field (e.g. fCode || '_' || fName).
    explicit TreeCombo(const ui::LookupSpec& desc, const QString& parentField = QStringLiteral("fParentID"),
                       QWidget* parent = nullptr);

    void showPopup() override;
    void hidePopup() override;
    QTreeView* treeView() const { return tree_; }
    // The chosen row's value of `field` in the list (e.g. its fCode); null when none.
    QVariant chosenValue(const QString& field) const;
    // Chooses the node with this key as the user would (keyChosen is emitted).
    void chooseKey(const QVariant& key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void chooseIndex(const QModelIndex& index);

    QTreeView* tree_;
    ui::TreeModel* model_;
};

}  // namespace tessor::client
