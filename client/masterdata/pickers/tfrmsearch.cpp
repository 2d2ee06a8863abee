/*
 * Builds the reusable search dialog of the product and partner windows: a tree combo over a
 * catalogue list, a code edit, a name edit and three buttons. run() points the tree's list at the
 * current account connection and re-reads it before each modal showing, keeping the node chosen
 * earlier. accept() turns the three inputs into the stored conditions before the dialog closes, so
 * conditions() holds the last accepted search. The two subclasses differ only in the tree label,
 * the catalogue SQL and the result column that the tree's code is matched against.
 */
#include "client/masterdata/pickers/tfrmsearch.h"

#include "client/lookups/lookups.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "client/masterdata/pickers/treecombo.h"
#include "client/session/tdmclient.h"
#include "widgets/dataguard.h"

namespace tessor::client {

TfrmSearchBase::TfrmSearchBase(QWidget* owner, const QString& treeLabel, const QString& treeSql,
                               const QString& treeColumn)
    : TfrmDailogBase(owner), treeColumn_(treeColumn) {
    setWindowTitle(QStringLiteral("检索"));
    // Closing must not delete the dialog, because the same instance is shown again by run() for
    // every search.
    setAttribute(Qt::WA_DeleteOnClose, false);  // freed with its window
    // Only the SQL is set here; the connection and the opening wait for run(), since the account
    // connection can change between showings.
    treeList_.setSql(treeSql);

    auto* group = new QGroupBox(QStringLiteral("检索条件"), this);
    ui::LookupSpec desc;
    desc.list = &treeList_;
    desc.displayField = QStringLiteral("fName");
    desc.allowClear = true;
    // The tree nests each list row under the row whose key equals its fParentID.
    tree_ = new TreeCombo(desc, QStringLiteral("fParentID"), group);
    code_ = new QLineEdit(group);
    name_ = new QLineEdit(group);
    const QString hint = QStringLiteral("（可用%模糊查询）");
    auto* grid = new QGridLayout(group);
    grid->addWidget(new QLabel(treeLabel, group), 0, 0);
    grid->addWidget(tree_, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("代　　码："), group), 1, 0);
    grid->addWidget(code_, 1, 1);
    grid->addWidget(new QLabel(hint, group), 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("名　　称："), group), 2, 0);
    grid->addWidget(name_, 2, 1);
    grid->addWidget(new QLabel(hint, group), 2, 2);
    grid->setColumnMinimumWidth(1, 200);

    clear_ = new QPushButton(QStringLiteral("清除[&C]"), this);
    ok_ = new QPushButton(QStringLiteral("确定[&O]"), this);
    cancel_ = new QPushButton(QStringLiteral("取消"), this);
    // As the default button, "确定[&O]" is pressed by Enter in the code or name edit.
    ok_->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(clear_);
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);

    connect(clear_, &QPushButton::clicked, this, &TfrmSearchBase::clear);
    connect(ok_, &QPushButton::clicked, this, &TfrmSearchBase::accept);
    connect(cancel_, &QPushButton::clicked, this, &TfrmSearchBase::reject);
}

bool TfrmSearchBase::run() {
    // With no client data module the list gets a null connection; the reopen below runs inside
    // ui::guarded.
    treeList_.setConnection(TdmClient::instance() ? &TdmClient::instance()->account() : nullptr);
    ui::guarded(this, [this] {
        // The key is saved before the list is closed and restored after it is reopened, so the
        // previous choice is shown again.
        const QVariant key = tree_->key();
        treeList_.close();
        treeList_.open();
        tree_->setKey(key);
    });
    return exec() == QDialog::Accepted;
}

void TfrmSearchBase::accept() {
    // The tree contributes its chosen row's fCode, not its key; with no node chosen, chosenValue
    // is null and toString() gives an empty string.
    conditions_ = buildSearchConditions(treeColumn_, tree_->chosenValue(QStringLiteral("fCode")).toString(),
                                        code_->text(), name_->text());
    // The conditions are built before the base accept(), so they are ready when exec() returns in
    // run().
    TfrmDailogBase::accept();
}

void TfrmSearchBase::clear() {
    // Only the inputs are emptied; conditions_ keeps the last accepted search until the next
    // accept().
    tree_->setKey(QVariant());
    code_->clear();
    name_->clear();
}

TfrmLookupProduct::TfrmLookupProduct(QWidget* owner)
    : TfrmSearchBase(owner, QStringLiteral("类　　别："),
                     lookupDecl(Lookup::ProductTypes).sql(),
                     QStringLiteral("fTypeCode")) {}

TfrmLookupProCus::TfrmLookupProCus(QWidget* owner)
    : TfrmSearchBase(owner, QStringLiteral("地　　区："),
                     lookupDecl(Lookup::Areas).sql(),
                     QStringLiteral("fAreaCode")) {}

}  // namespace tessor::client
