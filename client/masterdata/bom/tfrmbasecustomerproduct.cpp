/*
 * Builds the master-data form for customer products (tProductOUT). Each customer product has its
 * own code and name and points through fProdIDIN at an internal product. The constructor declares
 * the fields, the unique-code check, the list grid and the edit fields. It adds a lookup for the
 * internal product and a group of labels that shows the linked product's details through lookup
 * fields, then calls FormCreate last.
 */
#include "client/masterdata/bom/tfrmbasecustomerproduct.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "client/masterdata/pickers/uppercase.h"
#include "client/session/tdmclient.h"
#include "widgets/dataguard.h"
#include "widgets/lookupcombo.h"

namespace tessor::client {

TfrmBaseCustomerProduct::TfrmBaseCustomerProduct(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmBaseInfoBase(owner, actionName, moduleId),
      products(Lookup::Products, &TdmClient::instance()->account()) {
    setWindowTitle(QStringLiteral("客户产品基础资料"));
    // The product list is opened before the lookup fields that read from it, and it is refreshed
    // whenever the window is activated.
    ui::guarded(this, [this] { products.open(); });
    LookupList::refreshOnActivate(this, {&products});

    QBaseInfo.setSql(QStringLiteral("Select * from tProductOUT order by fCode"));
    QBaseInfo.setUpdateTable(QStringLiteral("tProductOUT"));
    // fID is filled by the database and never shown.
    QBaseInfo.field(QStringLiteral("fID")).dbMaintained().hidden();
    QBaseInfo.field(QStringLiteral("fCode")).label(QStringLiteral("客户产品编号")).size(50);
    QBaseInfo.field(QStringLiteral("fName")).label(QStringLiteral("客户产品名称")).size(50);
    QBaseInfo.field(QStringLiteral("fProdIDIN")).label(QStringLiteral("产品ID"));
    QBaseInfo.field(QStringLiteral("fNotes")).label(QStringLiteral("备注")).size(10);
    const QList<QPair<QString, QString>> shown = {
        {QStringLiteral("存货代码："), QStringLiteral("fCode")},      {QStringLiteral("存货名称："), QStringLiteral("fName")},
        {QStringLiteral("规    格："), QStringLiteral("fSpec")},      {QStringLiteral("英文名称："), QStringLiteral("fEnglishName")},
        {QStringLiteral("颜    色："), QStringLiteral("fColor")},     {QStringLiteral("等    级："), QStringLiteral("fLevel")},
        {QStringLiteral("计量单位："), QStringLiteral("fUnitsName")}};
    // For each shown field, sProd<field> is read from products where fID equals fProdIDIN.
    // Example: fProdIDIN 12 makes sProdfColor the fColor of product 12.
    for (const auto& [label, field] : shown)
        QBaseInfo.lookupField(QStringLiteral("sProd") + field, QStringLiteral("fProdIDIN"), &products,
                              QStringLiteral("fID"), field);
    // Both sides are upper-cased, so "ab1" and "AB1" count as the same code.
    setUniqueSql(QStringLiteral("select fid from tProductOUT where upper(fcode) = upper(:Code)"));
    validateUnique(QStringLiteral("fCode"), QStringLiteral("客户产品编码重复，请重新输入"));

    addListGrid({{QStringLiteral("fCode"), QStringLiteral("客户产品编号"), 100},
                 {QStringLiteral("fName"), QStringLiteral("客户产品名称"), 150}});
    edCode = addLineEdit(QStringLiteral("客户产品编码："), QStringLiteral("fCode"));
    // The code editor is switched to upper case, alongside the upper-cased uniqueness query.
    setUpperCase(edCode);
    addLineEdit(QStringLiteral("客户产品名称："), QStringLiteral("fName"));
    // Starts from the products lookup spec and replaces only its columns.
    ui::LookupSpec desc = products.lookupSpec();
    desc.columns = {{QStringLiteral("fCode"), QStringLiteral("产品编号"), 100},
                    {QStringLiteral("fName"), QStringLiteral("产品名称"), 140}};
    addLookup(QStringLiteral("产品内部编码："), QStringLiteral("fProdIDIN"), desc);
    addLineEdit(QStringLiteral("备      注："), QStringLiteral("fNotes"));

    auto* box = new QGroupBox(QStringLiteral("产品资料"), editPanel());
    auto* form = new QFormLayout(box);
    for (const auto& [label, field] : shown) {
        auto* value = new QLabel(box);
        value->setFrameShape(QFrame::StyledPanel);
        value->setMinimumWidth(160);
        // Each label is bound to its sProd lookup field and only displays it.
        links()->link(value, QStringLiteral("sProd") + field);
        form->addRow(label, value);
    }
    editForm()->addRow(box);
    setFindColumns({{QStringLiteral("fCode"), QStringLiteral("客户编号"), 100},
                    {QStringLiteral("fName"), QStringLiteral("客户名称"), 150}});
    resize(720, 460);
    // Called after every field, grid and widget above has been declared.
    FormCreate();
}

void TfrmBaseCustomerProduct::QBaseInfoBeforePost() {
    // The code, the name and the internal product must be filled before a row posts.
    requireField(QStringLiteral("fCode"), QStringLiteral("客户产品编号不能为空，请重新输入！"));
    requireField(QStringLiteral("fName"), QStringLiteral("客户产品名称不能为空，请重新输入！"));
    requireField(QStringLiteral("fProdIDIN"), QStringLiteral("产品内部ID不能为空，请重新输入！"), true);
}

// A new row puts the cursor in the code field.
void TfrmBaseCustomerProduct::QBaseInfoAfterInsert() { edCode->setFocus(); }

}  // namespace tessor::client
