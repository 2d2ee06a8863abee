/*
 * Adds tree-coded catalogue behaviour to a TfrmInfoBase by hooking its QBaseInfo record set and
 * its checks. Record-set signals feed remember(), which keeps the focused node's parent and own ID
 * and code while not editing. The three add actions pass one of those pairs to append(), which
 * starts a new row through acNewExecute and fills in the parent and the start of the code. The
 * code validator, the delete check and the post check refuse bad codes and the deletion of nodes
 * that still have children.
 */
#include "client/frameworks/treecode.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

#include "client/frameworks/tfrminfobase.h"
#include "widgets/datatree.h"
#include "widgets/msgbox.h"

namespace tessor::client {

using data::RecordSet;

TreeCodeBehaviour::TreeCodeBehaviour(TfrmInfoBase* form, const Options& options)
    : QObject(form), form_(form), options_(options) {
    RecordSet& rs = form->QBaseInfo;
    tree_ = new ui::DataTree(&rs, QStringLiteral("fID"), QStringLiteral("fParentID"), form);
    tree_->setColumns({{options.codeField, options.codeCaption, 120}, {options.nameField, options.nameCaption, 150}});

    acParent = new QAction(QStringLiteral("增加基类"), this);
    acSelf = new QAction(QStringLiteral("增加同级类"), this);
    acChild = new QAction(QStringLiteral("增加子类"), this);
    buttons_ = new QWidget(form);
    auto* row = new QHBoxLayout(buttons_);
    row->setContentsMargins(0, 0, 0, 0);
    for (QAction* a : {acParent, acSelf, acChild}) {
        a->setToolTip(a->text());
        auto* b = new QToolButton(buttons_);
        b->setDefaultAction(a);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        row->addWidget(b);
    }
    row->addStretch(1);
    connect(acParent, &QAction::triggered, this, &TreeCodeBehaviour::addParent);
    connect(acSelf, &QAction::triggered, this, &TreeCodeBehaviour::addSibling);
    connect(acChild, &QAction::triggered, this, &TreeCodeBehaviour::addChild);
    connect(form, &TfrmInfoBase::actionsUpdated, this, [this] {
        // Enabling follows acNew each time the form updates its actions.
        const bool on = form_ && form_->acNew->isEnabled();
        for (QAction* a : {acParent, acSelf, acChild}) a->setEnabled(on);
    });

    // remember ignores changes while editing, so the values of the node focused before the edit
    // stay in place.
    connect(&rs, &RecordSet::currentChanged, this, &TreeCodeBehaviour::remember);
    connect(&rs, &RecordSet::reset, this, &TreeCodeBehaviour::remember);
    connect(&rs, &RecordSet::stateChanged, this, &TreeCodeBehaviour::remember);

    const QString codeField = options.codeField;
    // checkCode runs first, against the row's own fParentCode. An empty code skips the uniqueness
    // test. A duplicate shows the plain box and then throws Abort, so no second message follows.
    rs.field(codeField).validate([this, codeField](RecordSet& r, const QVariant& value) {
        const QString code = value.toString().trimmed();
        checkCode(code, r.text(QStringLiteral("fParentCode")).trimmed());
        if (code.isEmpty() || !form_) return;
        if (!form_->IsUnique(QStringLiteral("Code"), code)) {
            msg::plain(form_, options_.duplicateText);
            throw data::Abort{};
        }
    });
    form->addDeleteCheck([this] {
        if (tree_->currentHasChildren()) throw data::DataError(QStringLiteral("请先删除子类"));
    });
    // "<parent>-" alone is only the start of a child's code
    form->addPostCheck([this] {
        RecordSet& r = form_->QBaseInfo;
        const QString parent = r.text(QStringLiteral("fParentCode")).trimmed();
        const QString code = r.text(options_.codeField).trimmed();
        if (!parent.isEmpty() && code.compare(parent + u'-', Qt::CaseInsensitive) == 0)
            throw data::DataError(QStringLiteral("请在“%1”后输入子类自己的代码").arg(parent + u'-'));
    });
}

void TreeCodeBehaviour::checkCode(const QString& code, const QString& parentCode) {
    // A top-level node, whose parent code is empty, may have any code. For parent "A01", "a01-02"
    // passes and "A0102" fails.
    if (parentCode.isEmpty()) return;
    if (!code.startsWith(parentCode + u'-', Qt::CaseInsensitive))
        throw data::DataError(QStringLiteral("子类的代码必须继承父类的代码"));
}

void TreeCodeBehaviour::remember() {
    if (!form_) return;
    const RecordSet& rs = form_->QBaseInfo;
    if (rs.isEditing()) return;
    // With no current row, the IDs become 0 and the codes empty.
    if (!rs.isActive() || rs.currentIndex() < 0) {
        parentId_ = 0;
        parentCode_.clear();
        nodeId_ = 0;
        nodeCode_.clear();
        return;
    }
    // A null fParentID is stored as 0, the same value that top-level nodes carry.
    parentId_ = rs.value(QStringLiteral("fParentID")).isNull() ? QVariant(0) : rs.value(QStringLiteral("fParentID"));
    parentCode_ = rs.text(QStringLiteral("fParentCode")).trimmed();
    nodeId_ = rs.value(QStringLiteral("fID"));
    nodeCode_ = rs.text(options_.codeField).trimmed();
}

void TreeCodeBehaviour::append(const QVariant& parentId, const QString& parentCode, bool withCode) {
    // Nothing happens while a row is already being edited.
    if (!form_ || form_->isEditing()) return;
    form_->acNewExecute();
    RecordSet& rs = form_->QBaseInfo;
    // If acNewExecute did not put the set into Insert, nothing is filled in.
    if (rs.state() != RecordSet::Insert) return;
    // A DbError while filling is shown and an Abort is silent. In both cases the steps below still
    // run.
    try {
        rs.setValue(QStringLiteral("fParentID"), parentId);
        rs.setValue(QStringLiteral("fParentCode"), parentCode);
        if (withCode) rs.setValue(options_.codeField, parentCode + u'-');
    } catch (const DbError& e) {
        msg::error(form_, e.message());
    } catch (const data::Abort&) {
    }
    if (withCode && codeEdit_) {
        codeEdit_->setFocus();
        // The edit takes the record's text and the caret moves to its end. For parent "A01", the
        // edit shows "A01-" with the caret at 4, so typing continues the child's own code.
        codeEdit_->setText(rs.text(options_.codeField));
        codeEdit_->setCursorPosition(int(codeEdit_->text().size()));
    }
}

// A top-level node gets parent 0 and no code start.
void TreeCodeBehaviour::addParent() { append(0, QString(), false); }

// A sibling takes the focused node's parent.
void TreeCodeBehaviour::addSibling() { append(parentId_, parentCode_, true); }

// A child takes the focused node itself as its parent.
void TreeCodeBehaviour::addChild() { append(nodeId_, nodeCode_, true); }

}  // namespace tessor::client
