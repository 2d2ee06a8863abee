/*
 * Builds the product window's BOM page: the lines record set reads tBOM rows whose fParentID is
 * the product's fID, linked to the product as master and shown in a grid with a toolbar of five
 * actions. Edits collect in the record set and reach the database through saveLines inside one
 * transaction. setEnabling sets the state of the actions and the grid, and the handlers re-check
 * the same conditions, so direct calls cannot bypass it. Components come from the shared product
 * picker, one at a time or by copying another product's whole BOM.
 */
#include "client/masterdata/products/productbompage.h"

#include <QAction>
#include <QToolBar>
#include <QVBoxLayout>

#include "client/frameworks/pickers.h"
#include "client/lookups/lookups.h"
#include "client/masterdata/bom/bomcheck.h"
#include "client/masterdata/bom/bomlines.h"
#include "database/proccall.h"
#include "widgets/datagrid.h"
#include "widgets/dataguard.h"
#include "widgets/msgbox.h"
#include "widgets/toolaction.h"
#include "widgets/waitcursor.h"

namespace tessor::client {

using data::RecordSet;

ProductBomPage::ProductBomPage(RecordSet& lines, RecordSet& product, LookupList& products, QWidget* window)
    : QWidget(window), lines_(lines), product_(product), products_(products), window_(window) {
    declareBomLines(lines_, QStringLiteral("select * from tBOM where fParentID= :fID order by fID"), products_);
    lines_.field(QStringLiteral("fPartID")).label(QStringLiteral("子产品代码"))
        .validate([this](RecordSet& rs, const QVariant& v) {
            // A non-zero part is checked against the product's fID by checkBomComponent; a null or
            // zero part passes here and is refused in beforePost.
            if (v.toInt() != 0)
                checkBomComponent(window_, *product_.connection(), rs, product_.value(QStringLiteral("fID")).toInt(),
                                  v.toInt());
        });
    lines_.beforeInsert = [this](RecordSet&) {
        // Aborting the insert keeps lines off a product with no fID yet, since fParentID would
        // have nothing to point to.
        if (!hasId()) throw data::Abort{};
    };
    lines_.onNewRecord = [this](RecordSet& rs) {
        // A new line gets its parent link and a default quantity of 1.
        rs.setValue(QStringLiteral("fParentID"), product_.value(QStringLiteral("fID")));
        rs.setValue(QStringLiteral("fQty"), 1);
    };
    lines_.beforePost = [this](RecordSet& rs) {
        // A null part and a zero part both read as 0 here.
        if (rs.value(QStringLiteral("fPartID")).toInt() == 0) {
            msg::error(window_, QStringLiteral("请指定一个子件！"));
            throw data::Abort{};
        }
    };
    lines_.setMaster(&product_);

    acAddLine = ui::makeAction(window, QStringLiteral("增加"), QStringLiteral("增加子件"));
    acDelLine = ui::makeAction(window, QStringLiteral("删除"), QStringLiteral("删除子件"));
    acCopyBom = ui::makeAction(window, QStringLiteral("复制"), QStringLiteral("复制BOM"));
    acSaveLine = ui::makeAction(window, QStringLiteral("保存"), QStringLiteral("保存BOM"));
    acCancelLine = ui::makeAction(window, QStringLiteral("取消"), QStringLiteral("取消"));
    connect(acAddLine, &QAction::triggered, this, [this] { addLine(); });
    connect(acDelLine, &QAction::triggered, this, [this] { deleteLine(); });
    connect(acCopyBom, &QAction::triggered, this, [this] {
        // The picker gives -1 on "取消[&E]", so only a positive id starts the copy.
        if (const int id = pick(Picker::Product, window_); id > 0) copyBomFrom(id);
    });
    connect(acSaveLine, &QAction::triggered, this, [this] { saveLines(); });
    connect(acCancelLine, &QAction::triggered, this, [this] { cancelLines(); });

    auto* lineBar = new QToolBar(this);
    lineBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (QAction* a : {acAddLine, acDelLine, acCopyBom, acSaveLine, acCancelLine}) lineBar->addAction(a);
    grid_ = makeBomGrid(lines_, products_,
                        {{QStringLiteral("sCode"), QStringLiteral("子产品代码"), 100},
                         {QStringLiteral("sName"), QStringLiteral("名称"), 120},
                         {QStringLiteral("sColor"), QStringLiteral("颜色"), 60},
                         {QStringLiteral("fQty"), QStringLiteral("用量"), 60},
                         {QStringLiteral("sSpec"), QStringLiteral("规格"), 140},
                         {QStringLiteral("sUnit"), QStringLiteral("单位"), 50}},
                        90, this);
    // A double click on a lookup cell opens the product picker, whichever lookup column it is.
    connect(grid_, &ui::DataGrid::lookupDoubleClicked, this, [this](const QString&) { pickComponent(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lineBar);
    layout->addWidget(grid_);
}

bool ProductBomPage::hasId() const {
    const QVariant id = product_.value(QStringLiteral("fID"));
    // A null, zero or negative fID all count as a product not saved yet.
    return !id.isNull() && id.toInt() > 0;
}

void ProductBomPage::setEnabling(bool editing, bool changeable) {
    // Deleting follows editing alone; adding, copying, saving, cancelling and the grid need the
    // product editing with an fID.
    for (QAction* a : {acAddLine, acCopyBom, acSaveLine, acCancelLine}) a->setEnabled(changeable);
    acDelLine->setEnabled(editing);
    grid_->setReadOnly(!changeable);
}

void ProductBomPage::pickComponent() {
    // Picking follows the enabling of "增加".
    if (!acAddLine->isEnabled()) return;
    const int id = pick(Picker::Product, window_);
    if (id <= 0) return;
    ui::guarded(window_, [&] {
        // The products list is made to hold the chosen id before the cell refers to it.
        products_.ensureKey(id);
        // With no lines there is no current record to write into, so a line is appended first.
        if (lines_.isEmpty()) lines_.append();
        // The id is written through the grid's model, as if it were edited in the cell.
        grid_->gridModel()->writeCell(lines_.currentIndex(), lines_.fieldIndex(QStringLiteral("fPartID")), id);
    });
}

void ProductBomPage::finishOpenLine() {
    // A cell editor that cannot commit aborts the product's post.
    if (grid_->isCellEditing() && !grid_->commitEditor()) throw data::Abort{};
    if (lines_.isEditing()) {
        // An untouched new line with no part is dropped instead of being posted, where beforePost
        // would refuse it with a message.
        if (lines_.state() == RecordSet::Insert && lines_.value(QStringLiteral("fPartID")).isNull() &&
            !lines_.isModified())
            lines_.cancel();
        else
            lines_.post();
    }
}

void ProductBomPage::addLine() {
    if (!acAddLine->isEnabled()) return;
    // append() runs beforeInsert, which aborts when the product has no fID.
    ui::guarded(window_, [this] { lines_.append(); });
    grid_->setFocus();
    // The cursor lands on the code column, ready for the component's code.
    grid_->setCurrentColumn(grid_->columnOf(QStringLiteral("sCode")));
}

void ProductBomPage::deleteLine() {
    // Nothing is deleted unless the product is being edited and a line exists.
    if (!product_.isEditing() || lines_.isEmpty()) return;
    ui::guarded(window_, [this] {
        // A new line not yet posted is cancelled rather than removed from the batch.
        if (lines_.state() == RecordSet::Insert)
            lines_.cancel();
        else
            lines_.remove();
    });
}

bool ProductBomPage::saveLines() {
    if (!acSaveLine->isEnabled()) return false;
    if (grid_->isCellEditing() && !grid_->commitEditor()) return false;
    ui::WaitCursor wait;
    return ui::guarded(
        window_,
        [this] {
            // The open line is finished before the batch is applied.
            lines_.checkBrowseMode();
            Transaction t(*product_.connection());
            lines_.applyUpdates();
            t.commit();
            // The client's pending changes are cleared only after the database commit; if applying
            // or committing throws, the batch stays pending and can be saved again.
            lines_.commitUpdates();
        },
        QStringLiteral("存盘失败！"));
}

void ProductBomPage::cancelLines() {
    if (!acCancelLine->isEnabled()) return;
    if (!msg::warningOkCancel(window_, QStringLiteral("您确定要取消BOM的修改吗?"))) return;
    ui::guarded(window_, [this] {
        // An open line is cancelled before the pending batch is discarded.
        if (lines_.isEditing()) lines_.cancel();
        lines_.cancelUpdates();
    });
}

void ProductBomPage::copyBomFrom(int productId) {
    if (!acCopyBom->isEnabled()) return;
    ResultTable source;
    // The source lines are read first; when the read fails, the lines stay unchanged.
    if (!ui::guarded(window_, [&] {
            QSqlQuery q = product_.connection()->exec(
                QStringLiteral("Select fPartID,fQty from tBOM where fParentID=:ProductID order by fID"),
                {{QStringLiteral("ProductID"), productId}});
            source = ResultTable::read(q);
        }))
        return;
    // the first line refused stops the copy; the lines before it stay
    const bool ok = ui::guarded(window_, [&] {
        // Each copied line is posted as a typed line would be, so fPartID's check and beforePost
        // apply; copies keep the source's fID order.
        for (int r = 0; r < source.rowCount(); ++r) {
            lines_.append();
            lines_.setValue(QStringLiteral("fPartID"), source.value(r, QStringLiteral("fPartID")));
            lines_.setValue(QStringLiteral("fQty"), source.value(r, QStringLiteral("fQty")));
            lines_.post();
        }
    });
    // The refused line is still being inserted and is cancelled, so no half-filled line is left in
    // the grid.
    if (!ok && lines_.state() == RecordSet::Insert) ui::guarded(window_, [this] { lines_.cancel(); });
}

}  // namespace tessor::client
