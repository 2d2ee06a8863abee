/*
 * The product master-data window: a type tree on the left narrows the product list, and tabs above
 * the list edit the current product's fields, components, picture and document path. The
 * constructor builds the record sets, pages and actions, opens the lookups and the type tree, and
 * only then opens the product list and the detail sets. When the product enters an edit state,
 * startEditingDetails prepares the details. On save, writeDetails runs after the product's row,
 * then detailsSaved; cancelDetails drops everything held. dsBaseInfoStateChange keeps the copy
 * action and the pages' enabling in step with the edit state and whether the row has an fID.
 */
#include "client/masterdata/products/tfrmbaseproduct.h"

#include <QAction>
#include <QFormLayout>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "client/masterdata/pickers/searchconditions.h"
#include "client/masterdata/pickers/tfrmsearch.h"
#include "client/masterdata/pickers/treecombo.h"
#include "client/masterdata/pickers/uppercase.h"
#include "client/session/tdmclient.h"
#include "widgets/datagrid.h"
#include "widgets/dataguard.h"
#include "widgets/datatree.h"
#include "widgets/lookupcombo.h"
#include "widgets/waitcursor.h"

namespace tessor::client {

using data::FieldType;
using data::RecordSet;

namespace {
// The shared head of every product query; each use appends its own filter and order, and FilterSQL
// starts from it so searches build on the same base.
const QString kBase = QStringLiteral("Select * from tProduct");
}

TfrmBaseProduct::TfrmBaseProduct(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmBaseInfoBase(owner, actionName, moduleId),
      QTypeTree(&TdmClient::instance()->account()),
      QTypes(Lookup::ProductTypes, &TdmClient::instance()->account()),
      QUnits(Lookup::Units, &TdmClient::instance()->account()),
      QProducts(Lookup::Products, &TdmClient::instance()->account()),
      QBOM(&TdmClient::instance()->account()),
      QProductImage(&TdmClient::instance()->account()),
      QProductTechnics(&TdmClient::instance()->account()) {
    setWindowTitle(QStringLiteral("产品基础资料"));
    FilterSQL = kBase;

    // --- the product
    QBaseInfo.setSql(kBase + QStringLiteral(" order by fCode"));
    QBaseInfo.setUpdateTable(QStringLiteral("tProduct"));
    QBaseInfo.setPaging(data::RecordSet::kPageRows, QStringLiteral("fCode;fID"));  // grows without bound
    // Codes are compared case-insensitively, so "ab-1" and "AB-1" count as duplicates, matching
    // the upper-casing of the code editor.
    setUniqueSql(QStringLiteral("select fid from tProduct where upper(fcode) = upper(:Code)"));
    QTypeTree.setSql(QStringLiteral("Select fID,fParentID,fCode,fName from tProductType Order by fCode"));
    LookupList::refreshOnActivate(this, {&QTypes, &QUnits, &QProducts});

    // --- the pages of its components, picture and document (each declares its records)
    bomPage = new ProductBomPage(QBOM, QBaseInfo, QProducts, this);
    picturePage = new ProductPicturePage(QProductImage, QBaseInfo, this);
    documentPage = new ProductDocumentPage(QProductTechnics, QBaseInfo, this);
    // A newly held document path re-runs the window's state handling, just as a change of the
    // product's record state does.
    documentPage->changed = [this] { dsBaseInfoStateChange(); };

    // --- actions of this window
    acCopy = new QAction(QStringLiteral("复制"), this);
    acCopy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    acCopy->setShortcutContext(Qt::WindowShortcut);
    addAction(acCopy);
    // Copy is offered as a drop-down on the New button; when acNew has no tool button, copy is
    // still reachable through its Ctrl+L shortcut.
    if (auto* newButton = qobject_cast<QToolButton*>(ToolBar->widgetForAction(acNew))) {
        auto* menu = new QMenu(newButton);
        menu->addAction(acCopy);
        newButton->setMenu(menu);
        newButton->setPopupMode(QToolButton::MenuButtonPopup);
    }
    connect(acCopy, &QAction::triggered, this, [this] { acCopyExecute(); });
    acFilter->setVisible(true);
    connect(acFilter, &QAction::triggered, this, [this] { acFilterExecute(); });

    // --- layout: the type tree; the pages above the product list
    typeTree = new ui::DataTree(&QTypeTree, QStringLiteral("fID"), QStringLiteral("fParentID"), listPanel());
    typeTree->setColumns({{QStringLiteral("fCode"), QStringLiteral("类型代码"), 90},
                          {QStringLiteral("fName"), QStringLiteral("类型名称"), 110}});
    listLayout()->addWidget(typeTree);
    listPanel()->setMaximumWidth(240);
    disableWhileEditing(typeTree);

    pages = new QTabWidget(editPanel());
    // Adds a tab and returns its widget; without a widget it creates an empty page on the tab
    // widget so a form layout can be placed on it.
    auto page = [this](const QString& title, QWidget* w = nullptr) {
        if (!w) w = new QWidget(pages);
        pages->addTab(w, title);
        return w;
    };
    auto* p1 = new QFormLayout(page(QStringLiteral("基础资料1")));
    auto* p2 = new QFormLayout(page(QStringLiteral("基础资料2")));
    auto* p3 = new QFormLayout(page(QStringLiteral("基础资料3")));
    cbType = new TreeCombo(QTypes.lookupSpec(), QStringLiteral("fParentID"));
    QList<FieldDecl> fields = productFields();
    // Indexes 0 and 6 follow the order in productFields (fTypeID and fUnitsName); reordering that
    // list breaks these lines.
    fields[0].editor(QStringLiteral("类　　别："), cbType);
    // Keeps fTypeCode in step with the chosen type, for the grid's type column and the code-based
    // type filter. A type with fID 7 and fCode "01" sets "01"; clearing the type clears the code.
    fields[0].onChange([this](RecordSet& rs) {
        const QVariant type = rs.value(QStringLiteral("fTypeID"));
        rs.setValue(QStringLiteral("fTypeCode"),
                    type.isNull() ? QVariant() : QTypes.lookup(QStringLiteral("fID"), {type}, QStringLiteral("fCode")));
    });
    fields[6].lookup(QStringLiteral("计量单位："), QUnits.lookupSpec());
    declare(fields, {p1, p2, p3}, false);
    validateUnique(QStringLiteral("fCode"), QStringLiteral("产品编码重复，请重新输入"));
    // The editors exist only after declare has built them, so they are fetched here.
    edCode = fieldEditor<QLineEdit>(this, QStringLiteral("fCode"));
    setUpperCase(edCode);
    cbUnit = fieldEditor<ui::LookupCombo>(this, QStringLiteral("fUnitsName"));

    // These tabs come after the three field tabs, so tab index 0 is always the first field page.
    page(QStringLiteral("产品BOM"), bomPage);
    page(QStringLiteral("产品图样"), picturePage);
    page(QStringLiteral("产品工艺单"), documentPage);

    productGrid = new ui::DataGrid(&QBaseInfo, this);
    productGrid->setColumns(gridColumnsOf(fields));
    productGrid->setReadOnly(true);
    productGrid->setRowSelect(true);
    disableWhileEditing(productGrid);
    editLayout()->addWidget(pages);
    editLayout()->addWidget(productGrid, 1);

    search = new TfrmLookupProduct(this);

    // --- reactions
    connect(&QTypeTree, &RecordSet::currentChanged, this, [this] {
        // filtering_ stops the reload while the tree is first opened in the constructor, which
        // then filters once itself; while a product is edited, moving in the tree leaves the list
        // unchanged.
        if (!isEditing() && !filtering_) applyTypeFilter();
    });
    connect(&QBaseInfo, &RecordSet::stateChanged, this, [this] {
        if (isEditing()) startEditingDetails();
    });
    // A re-read of the picture or document records refreshes the shown picture and the enabling.
    for (RecordSet* rs : {&QProductImage, &QProductTechnics}) {
        connect(rs, &RecordSet::reset, this, [this] {
            showPicture();
            dsBaseInfoStateChange();
        });
    }

    // --- creation
    ui::guarded(this, [this] {
        QTypes.open();
        QUnits.open();
        QProducts.open();
        filtering_ = true;
        QTypeTree.open();
        filtering_ = false;
    });
    // Runs outside the guard because applyTypeFilter guards its own work.
    applyTypeFilter();
    // The detail sets open after the product list has a current product for them to follow.
    ui::guarded(this, [this] {
        QBOM.open();
        QProductImage.open();
        QProductTechnics.open();
    });
    resize(900, 600);
    FormCreate();
    showPicture();
}

// The product's own fields; the type (first) and the unit (seventh) get their editors from
// the window's lists.
QList<FieldDecl> TfrmBaseProduct::productFields() {
    auto f = [](const char* name, const char* label) {
        return FieldDecl(QString::fromLatin1(name), QString::fromUtf8(label));
    };
    auto line = [](FieldDecl d, const char* editLabel, int form) {
        return d.line(QString::fromUtf8(editLabel)).in(form);
    };
    const QString money = QStringLiteral("0.00");
    return {f("fTypeID", "类别ID"),
            line(f("fCode", "存货代码").size(50).grid(110).find(100), "存货代码：", 0),
            line(f("fName", "存货名称").size(50).grid(150).find(150), "存货名称：", 0),
            line(f("fSpec", "规格").size(50), "规　　格：", 0),
            line(f("fColor", "颜色(花样)").size(50), "颜色(花样)：", 0),
            line(f("fLevel", "等级").size(50), "等　　级：", 0),
            f("fUnitsName", "计量单位").size(10),
            line(f("fEnglishName", "英文名称").size(200), "英文名称：", 0),
            line(f("fWholePrice", "批发价").format(money), "批 发 价：", 1),
            line(f("fRefPrice", "参考价").format(money), "参 考 价：", 1),
            line(f("fPrePrice", "成本价").format(money), "成 本 价：", 1),
            line(f("fRetailPrice", "零售价").format(money), "零 售 价：", 1),
            line(f("fMaxNum", "最大库存"), "最大库存：", 1),
            line(f("fMinNum", "最小库存"), "最小库存：", 1),
            line(f("fMaxSum", "最大金额").format(money), "最大金额：", 1),
            line(f("fMinSum", "最小金额").format(money), "最小金额：", 1),
            f("fStatus", "状态").type(FieldType::Boolean).check(QString(), QStringLiteral("启用")).in(1),
            f("fIsPackage", "是否组装").type(FieldType::Boolean).check(QString(), QStringLiteral("组装")).in(1),
            f("fNotes", "备注").size(200).memo(QStringLiteral("备　　注：")).in(2),
            f("fTypeCode", "类别代码").dbMaintained().grid(70),
            f("fID", "ID").key().grid(50),
            f("fMethodOFPrice", "计价方式").readOnly(),
            f("fCurNum", "当前数量").readOnly(),
            f("fCurSum", "当前金额").readOnly()};
}

// A null, zero or negative fID counts as no id, so a product being inserted has none until saved.
// NULL gives false, 15 gives true.
bool TfrmBaseProduct::hasId() const {
    const QVariant id = QBaseInfo.value(QStringLiteral("fID"));
    return !id.isNull() && id.toInt() > 0;
}

// ---------------------------------------------------------------------------------------
// filters

void TfrmBaseProduct::applyTypeFilter() {
    ui::WaitCursor wait;
    ui::guarded(this, [this] {
        // Closed before its SQL and parameter change, then reopened with them.
        QBaseInfo.close();
        // With a focused type, only products whose fTypeCode lies in that type's subtree (as
        // judged by fn_code_in_tree) are listed; an inactive or empty tree lists all products.
        if (QTypeTree.isActive() && !QTypeTree.isEmpty()) {
            QBaseInfo.setSql(kBase + QStringLiteral(" Where fn_code_in_tree(fTypeCode, :typecode) order by fCode"));
            QBaseInfo.setParam(QStringLiteral("typecode"), QTypeTree.text(QStringLiteral("fCode")));
        } else {
            QBaseInfo.setSql(kBase + QStringLiteral(" order by fCode"));
        }
        QBaseInfo.open();
    });
}

void TfrmBaseProduct::acFilterExecute() {
    // Searching is refused while a product is being edited.
    if (isEditing()) return;
    if (search->run()) applyFilter(search->conditions());
}

void TfrmBaseProduct::applyFilter(const SearchConditions& conditions) {
    ui::WaitCursor wait;
    // The conditions are applied over FilterSQL, which covers all products, so a search replaces
    // the type filter.
    ui::guarded(this, [&] { conditions.openOn(QBaseInfo, FilterSQL, QStringLiteral(" order by fCode")); });
}

// ---------------------------------------------------------------------------------------
// the product

void TfrmBaseProduct::acNewExecute() {
    if (isEditing()) return;
    edCode->setFocus();
    TfrmBaseInfoBase::acNewExecute();
}

void TfrmBaseProduct::QBaseInfoAfterInsert() {
    // A new product takes the focused type and a code of "-" plus the type's code. Type "A01"
    // gives "-A01"; with the cursor at 0, typing "X" yields "X-A01".
    if (QTypeTree.isActive() && !QTypeTree.isEmpty()) {
        QBaseInfo.setValue(QStringLiteral("fTypeID"), QTypeTree.value(QStringLiteral("fID")));
        QBaseInfo.setValue(QStringLiteral("fCode"), u'-' + QTypeTree.text(QStringLiteral("fCode")));
    }
    // New products start with both the status and the package flags set.
    QBaseInfo.setValue(QStringLiteral("fStatus"), 1);
    QBaseInfo.setValue(QStringLiteral("fIsPackage"), 1);
    pages->setCurrentIndex(0);
    links()->refresh();
    // the product's own part of the code goes before "-" and the type's code
    edCode->setFocus();
    edCode->setCursorPosition(0);
}

void TfrmBaseProduct::acCopyExecute() {
    // Copy needs a current product, insert rights and no edit in progress.
    if (isEditing() || !CanInsert || QBaseInfo.isEmpty()) return;
    static const char* const copied[] = {"fName",     "fEnglishName", "fSpec",      "fColor",  "fUnitsName",
                                         "fLevel",    "fTypeID",      "fRetailPrice", "fPrePrice", "fWholePrice",
                                         "fRefPrice", "fMinNum",      "fMaxNum",    "fMinSum", "fMaxSum",
                                         "fStatus",   "fIsPackage",   "fNotes"};
    // The values are read before the insert moves the current row to the new one. The code, the
    // ids and the read-only fields are not copied, so the code part typed by the user stays new.
    QVariantList values;
    for (const char* name : copied) values << QBaseInfo.value(QString::fromLatin1(name));
    acNewExecute();
    // Stops when the insert did not start, leaving nothing to fill.
    if (QBaseInfo.state() != RecordSet::Insert) return;
    ui::guarded(this, [&] {
        // copied and values share their order, so index i pairs each name with its value.
        for (size_t i = 0; i < std::size(copied); ++i)
            QBaseInfo.setValue(QString::fromLatin1(copied[i]), values[int(i)]);
    });
    links()->refresh();
    edCode->setCursorPosition(0);
}

void TfrmBaseProduct::QBaseInfoBeforePost() {
    // a component line still open in the grid goes into the batch first
    bomPage->finishOpenLine();
}

// Inside the product's transaction, after its row: picture, document path, components.
void TfrmBaseProduct::writeDetails() {
    // The product's row is already written at this point, so fID is set even for a new product.
    // The picture and document pages then write their held changes, and the component batch is
    // applied only when it has pending updates.
    Connection& c = *QBaseInfo.connection();
    const QVariant id = QBaseInfo.value(QStringLiteral("fID"));
    picturePage->write(c, id);
    documentPage->write(c, id);
    if (QBOM.hasPendingUpdates()) QBOM.applyUpdates();
}

void TfrmBaseProduct::detailsSaved() {
    // The held changes are now stored: the pages drop them, the batch is committed and
    // re-attached, and the picture and document sets are re-read to show what was saved.
    picturePage->forget();
    documentPage->forget();
    QBOM.commitUpdates();
    QBOM.attach();
    QProductImage.requery();
    QProductTechnics.requery();
    showPicture();
}

void TfrmBaseProduct::cancelDetails() {
    // Drops the held picture and path, cancels an open component line, undoes the batch and
    // re-attaches it, then re-shows the stored picture and refreshes the enabling.
    picturePage->forget();
    documentPage->forget();
    if (QBOM.isEditing()) QBOM.cancel();
    QBOM.cancelUpdates();
    QBOM.attach();
    showPicture();
    dsBaseInfoStateChange();
}

void TfrmBaseProduct::QBaseInfoAfterPost() {
    // a new product can be chosen as a component at once
    QProducts.requery(true);
}

void TfrmBaseProduct::startEditingDetails() {
    // the batch must not follow the product's post or a re-read after a failed save
    if (QBOM.isAttached()) QBOM.detach();
    // For a new product each detail set is re-read with a null integer fID, so it comes back empty
    // while the parameter keeps its integer type.
    if (QBaseInfo.state() == RecordSet::Insert) {
        // a new product has no components, picture or document yet
        ui::guarded(this, [this] {
            for (RecordSet* rs : {&QBOM, &QProductImage, &QProductTechnics}) {
                rs->setParam(QStringLiteral("fID"), QVariant(QMetaType(QMetaType::Int)));
                rs->requery();
            }
        });
        showPicture();
    }
}

void TfrmBaseProduct::dsBaseInfoStateChange() {
    TfrmBaseInfoBase::dsBaseInfoStateChange();
    // Returns while acCopy is still null, which happens when the page callbacks fire before the
    // constructor has created the copy action.
    if (!acCopy) return;
    const bool editing = isEditing();
    // Picture, document and component lines need a saved product being edited: a product in insert
    // has no id, so those pages stay disabled until it is saved and edited again. The component
    // page also receives the plain editing flag.
    const bool lines = editing && hasId();
    acCopy->setEnabled(CanInsert && !editing && QBaseInfo.isActive());
    bomPage->setEnabling(editing, lines);
    picturePage->setEnabling(lines);
    documentPage->setEnabling(lines);
}

}  // namespace tessor::client
