/*
 * Adapts the BOM window to customer products. It loads vProductOUT, adds a box with the customer
 * code and name above the header, hides New and Delete, and makes "打开" search customer products. A
 * chosen customer product is mapped through fProdIDIN to an internal product. The window then
 * opens that product's BOM or, once the user agrees, starts a new one with a pending first line.
 */
#include "client/masterdata/bom/tfrmbasecustomerbom.h"

#include <QAction>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "client/session/tdmclient.h"
#include "widgets/dataguard.h"
#include "widgets/finddialog.h"
#include "widgets/msgbox.h"

namespace tessor::client {

TfrmBaseCustomerBOM::TfrmBaseCustomerBOM(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmBaseBOM(owner, actionName, moduleId) {
    // A separate set on the same account connection, opened at once so the find dialog has rows.
    customerProducts_.setConnection(&TdmClient::instance()->account());
    customerProducts_.setSql(QStringLiteral("select * from vProductOUT order by fCode"));
    ui::guarded(this, [this] { customerProducts_.open(); });
    setWindowTitle(QStringLiteral("客户BOM管理"));
    action(QStringLiteral("acNew"))->setVisible(false);
    action(QStringLiteral("acDelete"))->setVisible(false);

    auto* box = new QFrame(this);
    box->setFrameShape(QFrame::StyledPanel);
    cCode_ = new QLabel(box);
    cName_ = new QLabel(box);
    for (QLabel* l : {cCode_, cName_}) {
        l->setFrameShape(QFrame::StyledPanel);
        l->setMinimumWidth(140);
    }
    auto* bl = new QGridLayout(box);
    bl->addWidget(new QLabel(QStringLiteral("客户产品编号："), box), 0, 0);
    bl->addWidget(cCode_, 0, 1);
    bl->addWidget(new QLabel(QStringLiteral("名　　称："), box), 0, 2);
    bl->addWidget(cName_, 0, 3);
    bl->setColumnStretch(4, 1);
    // Inserted at index 0, so the customer box sits above the BOM header.
    headerArea()->insertWidget(0, box);
}

QString TfrmBaseCustomerBOM::customerText() const { return cCode_->text() + u'|' + cName_->text(); }

void TfrmBaseCustomerBOM::acOpenExecute() {
    ui::guarded(this, [this] { customerProducts_.requery(true); });
    ui::FindDialog find(&customerProducts_, {{QStringLiteral("fCode"), QStringLiteral("产品代码"), 110},
                                             {QStringLiteral("fName"), QStringLiteral("产品名称"), 160},
                                             {QStringLiteral("fNotes"), QStringLiteral("描述"), 100}},
                        this);
    find.setWindowTitle(QStringLiteral("查找"));
    if (find.exec() != QDialog::Accepted || customerProducts_.isEmpty()) return;
    openCustomerProduct(customerProducts_.value(QStringLiteral("fID")).toInt());
}

void TfrmBaseCustomerBOM::openCustomerProduct(int customerProductId) {
    // Does nothing while lines are pending.
    if (isPending()) return;
    int internal = 0;
    bool hasBom = false;
    const bool ok = ui::guarded(this, [&] {
        // The set is requeried once when the id is missing; if the id is still missing, the block
        // aborts and nothing changes.
        if (!customerProducts_.locate(QStringLiteral("fID"), {customerProductId})) customerProducts_.requery();
        if (!customerProducts_.locate(QStringLiteral("fID"), {customerProductId})) throw data::Abort{};
        cCode_->setText(customerProducts_.text(QStringLiteral("fCode")));
        cName_->setText(customerProducts_.text(QStringLiteral("fName")));
        internal = customerProducts_.value(QStringLiteral("fProdIDIN")).toInt();
        products_.ensureKey(internal);
        topList_.requery(true);
        // hasBom is true only when the internal product is among the products that have a BOM.
        hasBom = topList_.locate(QStringLiteral("fid"), {internal});
    });
    if (!ok) return;
    // An id of 0, or an id not in products_, means no internal product is linked.
    if (internal <= 0 || !products_.locate(QStringLiteral("fID"), {internal})) {
        msg::information(this, QStringLiteral("公司内部无对应的产品！"));
        return;
    }
    if (hasBom) {
        openBom(internal);
        return;
    }
    if (!msg::warningOkCancel(this, QStringLiteral("当前客户产品对应的内部产品的BOM还未定义，是否新增此产品的BOM?")))
        return;
    // a new BOM of the internal product: empty tree, its first line pending
    ui::guarded(this, [&] {
        // An empty tree and a hidden entry panel, because the parent is already fixed.
        // showAssembly sets current_ to the internal product, so the appended line's fParentID and
        // checkComponent use it. setTopProduct lets acSaveExecute reopen the tree on it.
        readTree(0);
        showHeader(0);
        showEntryPanel(false);
        showAssembly(internal);
        setTopProduct(internal);
        lines_.append();
    });
}

}  // namespace tessor::client
