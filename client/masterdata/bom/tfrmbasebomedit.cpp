// The BOM window's editing: a new BOM and its parent, the component lines, save and cancel.
#include <QLineEdit>

#include "client/frameworks/pickers.h"
#include "client/masterdata/bom/bomassemblypanel.h"
#include "client/masterdata/bom/bomcheck.h"
#include "client/masterdata/bom/tfrmbasebom.h"
#include "client/session/tdmclient.h"
#include "widgets/datagrid.h"
#include "widgets/dataguard.h"
#include "widgets/datatree.h"
#include "widgets/fieldlinks.h"
#include "widgets/msgbox.h"
#include "widgets/waitcursor.h"

namespace tessor::client {

using data::RecordSet;

namespace {

Connection& account() { return TdmClient::instance()->account(); }

}  // namespace

// Clears the tree, header and assembly to id 0 and shows the entry panel. It then appends a first
// line, which starts editing in lines_ and so sets pending_; chooseNewParentId requires that. The
// line's fParentID is current_, which is 0 until a parent is chosen.
void TfrmBaseBOM::acNewExecute() {
    if (pending_ || !canInsert_) return;
    ui::guarded(this, [this] {
        products_.refresh();
        top_ = 0;
        readTree(0);
        showHeader(0);
        showAssembly(0);
        assembly_->entryCode()->clear();
        showEntryProduct(0);
        showEntryPanel(true);
        lines_.append();
    });
    assembly_->entryCode()->setFocus();
}

void TfrmBaseBOM::showEntryProduct(int productId) { assembly_->showEntryProduct(products_, productId); }

// Blank input returns false without searching. The code is matched case-insensitively in the
// cached list, and the list is requeried once if the code is missing, to catch products added
// since the list was loaded.
bool TfrmBaseBOM::chooseNewParent(const QString& code) {
    const QString trimmed = code.trimmed();
    if (trimmed.isEmpty()) return false;
    bool found = false;
    ui::guarded(this, [&] {
        found = products_.locate(QStringLiteral("fCode"), {trimmed}, RecordSet::CaseInsensitive);
        if (!found) {
            products_.requery();
            found = products_.locate(QStringLiteral("fCode"), {trimmed}, RecordSet::CaseInsensitive);
        }
    });
    if (!found) {
        msg::information(this, QStringLiteral("档案库中无此产品！"));
        return false;
    }
    return chooseNewParentId(products_.value(QStringLiteral("fID")).toInt());
}

// Works only while a new BOM is being entered. If the product already has lines and the user
// agrees, the pending lines are thrown away and that BOM is opened. If the user declines, the
// product becomes the parent anyway. The return value is the guarded result, which is false when
// an abort or error stopped the block.
bool TfrmBaseBOM::chooseNewParentId(int productId) {
    if (!pending_ || !assembly_->isEntryShown()) return false;
    bool ok = ui::guarded(this, [&] {
        products_.ensureKey(productId);
        if (!products_.locate(QStringLiteral("fID"), {productId})) {
            msg::information(this, QStringLiteral("档案库中无此产品！"));
            throw data::Abort{};
        }
        const int lines = account()
                              .scalar(QStringLiteral("SELECT Count(*) FROM tBom Where fParentID=:ParentID"),
                                      {{QStringLiteral("ParentID"), productId}})
                              .toInt();
        if (lines > 0 &&
            msg::warningOkCancel(this, QStringLiteral("所选择的产品BOM已经建立，不能重复定义！\r\n是否调出该产品的BOM资料！"))) {
            lines_.cancel();
            lines_.cancelUpdates();
            setPending(false);
            openBom(productId);
            return;
        }
        top_ = productId;
        reparentPending(productId);
        showEntryProduct(productId);
    });
    updateActions();
    return ok;
}

// The lines entered before the parent was chosen belong to it.
void TfrmBaseBOM::reparentPending(int productId) {
    // current_ is set first, so checkComponent and any lines appended later use the new parent.
    current_ = productId;
    parent_.setParam(QStringLiteral("ParentID"), productId);
    parent_.requery();
    if (lines_.state() == RecordSet::Insert || lines_.state() == RecordSet::Edit)
        lines_.setValue(QStringLiteral("fParentID"), productId);
    if (lines_.isEditing()) {
        if (lines_.value(QStringLiteral("fPartID")).toInt() == 0) return;  // the empty line stays open
        lines_.post();
    }
    const int keep = lines_.currentIndex();
    // Every cached line with another parent is edited and posted again. Example: lines with
    // fParentID 0, 0 and 7, and productId 7: rows 0 and 1 are rewritten and row 2 is skipped.
    // These posts stay cached until acSaveExecute applies them.
    for (int r = 0; r < lines_.recordCount(); ++r) {
        if (lines_.valueAt(r, lines_.fieldIndex(QStringLiteral("fParentID"))).toInt() == productId) continue;
        lines_.moveTo(r);
        lines_.edit();
        lines_.setValue(QStringLiteral("fParentID"), productId);
        lines_.post();
    }
    // Puts the cursor back on the line that was current before the loop.
    if (keep >= 0) lines_.moveTo(keep);
}

void TfrmBaseBOM::checkComponent(const QVariant& v) {
    const int part = v.toInt();
    // An emptied component cell passes without checks.
    if (part == 0) return;
    if (current_ <= 0) {
        msg::error(this, QStringLiteral("请先指定父产品！"));
        throw data::Abort{};
    }
    // The remaining checks belong to checkBomComponent, run against the current assembly and the
    // lines already entered.
    checkBomComponent(this, account(), lines_, current_, part);
}

void TfrmBaseBOM::pickComponent() {
    const int id = pick(Picker::Product, this);
    if (id <= 0) return;
    // An empty set gets a line first. The id is written through the grid's model into the current
    // line's fPartID cell.
    ui::guarded(this, [&] {
        products_.ensureKey(id);
        if (lines_.isEmpty()) lines_.append();
        grid()->gridModel()->writeCell(lines_.currentIndex(), lines_.fieldIndex(QStringLiteral("fPartID")), id);
    });
}

// Starting to edit lines_ makes the window pending through the stateChanged hook.
void TfrmBaseBOM::acModifyExecute() {
    if (pending_ || !canEdit_) return;
    ui::guarded(this, [this] {
        // an assembly without components (a leaf) gets its first line
        if (lines_.isEmpty())
            lines_.append();
        else
            lines_.edit();
    });
    grid()->setFocus();
}

void TfrmBaseBOM::acAddLineExecute() {
    if (!pending_) return;
    ui::guarded(this, [this] {
        lines_.append();
    });
    grid()->setFocus();
    // Puts the cursor on the component code column, ready for the new line.
    grid()->setCurrentColumn(grid()->columnOf(QStringLiteral("sCode")));
}

void TfrmBaseBOM::acDelLineExecute() {
    if (!pending_ || lines_.isEmpty()) return;
    if (!msg::warningOkCancel(this, QStringLiteral("您确定要删除当前子件吗?"))) return;
    ui::guarded(this, [this] {
        // A line that was never posted is cancelled; a stored line is removed, and the removal
        // stays cached until save.
        if (lines_.state() == RecordSet::Insert)
            lines_.cancel();
        else
            lines_.remove();
    });
}

bool TfrmBaseBOM::acSaveExecute() {
    if (!pending_) return false;
    // An open cell editor and the linked line fields must commit first; if either refuses, nothing
    // is saved.
    if (grid()->isCellEditing() && !grid()->commitEditor()) return false;
    if (!assembly_->lineLinks()->commit()) return false;
    // Captured now because current_ is reset to -1 further down, before the tree is searched.
    const int assembly = current_;
    SaveSteps steps;
    steps.check = [this] {
        if (lines_.isEditing() && lines_.state() == RecordSet::Insert && lines_.value(QStringLiteral("fPartID")).isNull() &&
            !lines_.isModified())
            lines_.cancel();  // an empty line left at the end is not a component
        lines_.checkBrowseMode();
    };
    steps.write = [this] { lines_.applyUpdates(); };
    // the lines stay pending as typed
    steps.failureText = [](const DbError& e) {
        // A DataError's own message is shown as it is; any other error is prefixed with the
        // save-failed text.
        return dynamic_cast<const data::DataError*>(&e) ? e.message() : QStringLiteral("存盘失败！") + e.text();
    };
    if (!core_->save(account(), steps)) return false;
    ui::WaitCursor wait;
    // The cached updates are cleared only after core_->save has succeeded.
    lines_.commitUpdates();
    setPending(false);
    showEntryPanel(false);
    ui::guarded(this, [&] {
        topList_.requery(true);
        // If top_ is 0, the edited assembly becomes the opened BOM.
        const int top = top_ != 0 ? top_ : assembly;
        top_ = top;
        showHeader(top);
        // Example: lines of assembly 12 saved under top 5 with lastPart_ 30. The tree is reread
        // for 5 and moves to the node with fParentID 12 and fPartID 30; failing that, it moves to
        // assembly 12's own node.
        current_ = -1;
        readTree(top);
        // back to the component saved last, under the assembly just edited
        if (!treeRows_.locate(QStringLiteral("fParentID;fPartID"), {assembly, lastPart_}))
            treeRows_.locate(QStringLiteral("fPartID"), {assembly});
        // A tree left without rows (every line deleted) shows the top assembly directly.
        if (treeRows_.isEmpty()) showAssembly(top);
    });
    updateActions();
    return true;
}

void TfrmBaseBOM::acCancelExecute() {
    if (!pending_) return;
    if (!msg::warningOkCancel(this, QStringLiteral("您确定要取消修改吗?"))) return;
    ui::guarded(this, [this] {
        lines_.cancel();
        lines_.cancelUpdates();
    });
    setPending(false);
    showEntryPanel(false);
    // An open BOM with an empty tree is closed. Otherwise treeMoved shows the focused node's
    // assembly again if current_ no longer matches it.
    if (top_ != 0 && treeRows_.isEmpty()) {
        // a new BOM left unsaved: nothing is open
        top_ = 0;
        ui::guarded(this, [this] { showAssembly(0); });
    } else if (treeRows_.isActive() && !treeRows_.isEmpty()) {
        treeMoved();
    }
    updateActions();
}

}  // namespace tessor::client
