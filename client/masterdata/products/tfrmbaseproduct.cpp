#include "client/masterdata/products/tfrmbaseproduct.h"

#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "client/frameworks/pickers.h"
#include "client/masterdata/bom/bomcheck.h"
#include "client/masterdata/pickers/searchconditions.h"
#include "client/masterdata/pickers/tfrmsearch.h"
#include "client/masterdata/pickers/treecombo.h"
#include "client/masterdata/pickers/uppercase.h"
#include "client/session/tdmclient.h"
#include "client/shell/windowregistry.h"
#include "widgets/datagrid.h"
#include "widgets/dataguard.h"
#include "widgets/datatree.h"
#include "widgets/lookupcombo.h"
#include "widgets/msgbox.h"
#include "widgets/waitcursor.h"

namespace tessor::client {

using data::FieldType;
using data::RecordSet;

namespace {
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
    auto f = [this](const char* name, const char* label) {
        return QBaseInfo.field(QString::fromLatin1(name)).label(QString::fromUtf8(label));
    };
    QBaseInfo.field(QStringLiteral("fID")).dbMaintained().hidden();
    f("fCode", "存货代码").size(50);
    f("fName", "存货名称").size(50);
    f("fTypeID", "类别ID");
    f("fTypeCode", "类别代码").dbMaintained();
    f("fSpec", "规格").size(50);
    f("fEnglishName", "英文名称").size(200);
    f("fColor", "颜色(花样)").size(50);
    f("fLevel", "等级").size(50);
    f("fUnitsName", "计量单位").size(10);
    for (const auto& [name, label] : {std::pair{"fWholePrice", "批发价"}, {"fRetailPrice", "零售价"},
                                      {"fPrePrice", "成本价"}, {"fRefPrice", "参考价"}, {"fMaxSum", "最大金额"},
                                      {"fMinSum", "最小金额"}})
        f(name, label).format(QStringLiteral("0.00"));
    f("fMaxNum", "最大库存");
    f("fMinNum", "最小库存");
    f("fMethodOFPrice", "计价方式").readOnly();
    f("fCurNum", "当前数量").readOnly();
    f("fCurSum", "当前金额").readOnly();
    f("fStatus", "状态").type(FieldType::Boolean);
    f("fIsPackage", "是否组装").type(FieldType::Boolean);
    f("fNotes", "备注").size(200);
    setUniqueSql(QStringLiteral("select fid from tProduct where upper(fcode) = upper(:Code)"));
    validateUnique(QStringLiteral("fCode"), QStringLiteral("产品编码重复，请重新输入"));
    QBaseInfo.field(QStringLiteral("fTypeID")).onChange([this](RecordSet& rs) {
        const QVariant type = rs.value(QStringLiteral("fTypeID"));
        rs.setValue(QStringLiteral("fTypeCode"),
                    type.isNull() ? QVariant() : QTypes.lookup(QStringLiteral("fID"), {type}, QStringLiteral("fCode")));
    });

    QTypeTree.setSql(QStringLiteral("Select fID,fParentID,fCode,fName from tProductType Order by fCode"));
    LookupList::refreshOnActivate(this, {&QTypes, &QUnits, &QProducts});

    // --- its direct components, held in the client until saved
    QBOM.setSql(QStringLiteral("select * from tBOM where fParentID= :fID order by fID"));
    QBOM.setUpdateTable(QStringLiteral("tBOM"));
    QBOM.setCachedUpdates(true);
    QBOM.field(QStringLiteral("fID")).dbMaintained();
    QBOM.field(QStringLiteral("fParentID"));
    QBOM.field(QStringLiteral("fPartID")).label(QStringLiteral("子产品代码"))
        .validate([this](RecordSet& rs, const QVariant& v) {
            if (v.toInt() != 0)
                checkBomComponent(this, *QBaseInfo.connection(), rs, QBaseInfo.value(QStringLiteral("fID")).toInt(),
                                  v.toInt());
        });
    QBOM.field(QStringLiteral("fQty")).label(QStringLiteral("用量")).format(QStringLiteral("0.00"));
    QBOM.field(QStringLiteral("fNotes")).label(QStringLiteral("备注"));
    for (const auto& [name, result, label] :
         {std::tuple{"sCode", "fCode", "子产品代码"}, {"sName", "fName", "名称"}, {"sColor", "fColor", "颜色"},
          {"sSpec", "fSpec", "规格"}, {"sUnit", "fUnitsName", "单位"}})
        QBOM.lookupField(QString::fromLatin1(name), QStringLiteral("fPartID"), &QProducts, QStringLiteral("fID"),
                         QString::fromLatin1(result))
            .label(QString::fromUtf8(label));
    QBOM.beforeInsert = [this](RecordSet&) {
        if (!hasId()) throw data::Abort{};
    };
    QBOM.onNewRecord = [this](RecordSet& rs) {
        rs.setValue(QStringLiteral("fParentID"), QBaseInfo.value(QStringLiteral("fID")));
        rs.setValue(QStringLiteral("fQty"), 1);
    };
    QBOM.beforePost = [this](RecordSet& rs) {
        if (rs.value(QStringLiteral("fPartID")).toInt() == 0) {
            msg::error(this, QStringLiteral("请指定一个子件！"));
            throw data::Abort{};
        }
    };
    QBOM.setMaster(&QBaseInfo);

    QProductImage.setSql(QStringLiteral("Select * from tProductImage Where fProductID=:fID"));
    QProductImage.setMaster(&QBaseInfo);
    QProductTechnics.setSql(QStringLiteral("Select * from tProductTechnics Where fProductID=:fID"));
    QProductTechnics.setMaster(&QBaseInfo);

    // --- actions of this window
    acCopy = new QAction(QStringLiteral("复制"), this);
    acCopy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    acCopy->setShortcutContext(Qt::WindowShortcut);
    addAction(acCopy);
    if (auto* newButton = qobject_cast<QToolButton*>(ToolBar->widgetForAction(acNew))) {
        auto* menu = new QMenu(newButton);
        menu->addAction(acCopy);
        newButton->setMenu(menu);
        newButton->setPopupMode(QToolButton::MenuButtonPopup);
    }
    connect(acCopy, &QAction::triggered, this, [this] { acCopyExecute(); });
    acFilter->setVisible(true);
    connect(acFilter, &QAction::triggered, this, [this] { acFilterExecute(); });
    auto lineAction = [this](const QString& text, const QString& hint) {
        auto* a = new QAction(text, this);
        a->setToolTip(hint);
        a->setStatusTip(hint);
        return a;
    };
    acAddLine = lineAction(QStringLiteral("增加"), QStringLiteral("增加子件"));
    acDelLine = lineAction(QStringLiteral("删除"), QStringLiteral("删除子件"));
    acCopyBom = lineAction(QStringLiteral("复制"), QStringLiteral("复制BOM"));
    acSaveLine = lineAction(QStringLiteral("保存"), QStringLiteral("保存BOM"));
    acCancelLine = lineAction(QStringLiteral("取消"), QStringLiteral("取消"));
    connect(acAddLine, &QAction::triggered, this, [this] { addLine(); });
    connect(acDelLine, &QAction::triggered, this, [this] { deleteLine(); });
    connect(acCopyBom, &QAction::triggered, this, [this] {
        if (const int id = pick(Picker::Product, this); id > 0) copyBomFrom(id);
    });
    connect(acSaveLine, &QAction::triggered, this, [this] { saveLines(); });
    connect(acCancelLine, &QAction::triggered, this, [this] { cancelLines(); });

    // --- layout: the type tree; the pages above the product list
    typeTree = new ui::DataTree(&QTypeTree, QStringLiteral("fID"), QStringLiteral("fParentID"), listPanel());
    typeTree->setColumns({{QStringLiteral("fCode"), QStringLiteral("类型代码"), 90},
                          {QStringLiteral("fName"), QStringLiteral("类型名称"), 110}});
    listLayout()->addWidget(typeTree);
    listPanel()->setMaximumWidth(240);
    disableWhileEditing(typeTree);

    pages = new QTabWidget(editPanel());
    auto page = [this](const QString& title) {
        auto* w = new QWidget(pages);
        pages->addTab(w, title);
        return w;
    };
    auto* p1 = new QFormLayout(page(QStringLiteral("基础资料1")));
    cbType = new TreeCombo(QTypes.spec(), QStringLiteral("fParentID"), this);
    links()->link(cbType, QStringLiteral("fTypeID"));
    p1->addRow(QStringLiteral("类　　别："), cbType);
    edCode = addLineEdit(QStringLiteral("存货代码："), QStringLiteral("fCode"), p1);
    setUpperCase(edCode);
    addLineEdit(QStringLiteral("存货名称："), QStringLiteral("fName"), p1);
    addLineEdit(QStringLiteral("规　　格："), QStringLiteral("fSpec"), p1);
    addLineEdit(QStringLiteral("颜色(花样)："), QStringLiteral("fColor"), p1);
    addLineEdit(QStringLiteral("等　　级："), QStringLiteral("fLevel"), p1);
    cbUnit = addLookup(QStringLiteral("计量单位："), QStringLiteral("fUnitsName"), QUnits.spec(), p1);
    addLineEdit(QStringLiteral("英文名称："), QStringLiteral("fEnglishName"), p1);

    auto* p2 = new QFormLayout(page(QStringLiteral("基础资料2")));
    addLineEdit(QStringLiteral("批 发 价："), QStringLiteral("fWholePrice"), p2);
    addLineEdit(QStringLiteral("参 考 价："), QStringLiteral("fRefPrice"), p2);
    addLineEdit(QStringLiteral("成 本 价："), QStringLiteral("fPrePrice"), p2);
    addLineEdit(QStringLiteral("零 售 价："), QStringLiteral("fRetailPrice"), p2);
    addLineEdit(QStringLiteral("最大库存："), QStringLiteral("fMaxNum"), p2);
    addLineEdit(QStringLiteral("最小库存："), QStringLiteral("fMinNum"), p2);
    addLineEdit(QStringLiteral("最大金额："), QStringLiteral("fMaxSum"), p2);
    addLineEdit(QStringLiteral("最小金额："), QStringLiteral("fMinSum"), p2);
    addCheck(QString(), QStringLiteral("启用"), QStringLiteral("fStatus"), p2);
    addCheck(QString(), QStringLiteral("组装"), QStringLiteral("fIsPackage"), p2);

    auto* p3 = new QFormLayout(page(QStringLiteral("基础资料3")));
    addMemo(QStringLiteral("备　　注："), QStringLiteral("fNotes"), p3);

    auto* p4 = new QVBoxLayout(page(QStringLiteral("产品BOM")));
    auto* lineBar = new QToolBar(this);
    lineBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (QAction* a : {acAddLine, acDelLine, acCopyBom, acSaveLine, acCancelLine}) lineBar->addAction(a);
    bomGrid = new ui::DataGrid(&QBOM, this);
    bomGrid->setColumns({{QStringLiteral("sCode"), QStringLiteral("子产品代码"), 100},
                         {QStringLiteral("sName"), QStringLiteral("名称"), 120},
                         {QStringLiteral("sColor"), QStringLiteral("颜色"), 60},
                         {QStringLiteral("fQty"), QStringLiteral("用量"), 60},
                         {QStringLiteral("sSpec"), QStringLiteral("规格"), 140},
                         {QStringLiteral("sUnit"), QStringLiteral("单位"), 50}});
    ui::LookupSpec partSpec = QProducts.spec();
    partSpec.columns = {{QStringLiteral("fCode"), QStringLiteral("编码"), 90},
                        {QStringLiteral("fName"), QStringLiteral("名称"), 120},
                        {QStringLiteral("fColor"), QStringLiteral("颜色"), 60},
                        {QStringLiteral("fSpec"), QStringLiteral("规格"), 90},
                        {QStringLiteral("fUnitsName"), QStringLiteral("单位"), 50}};
    bomGrid->setLookup(QStringLiteral("sCode"), QStringLiteral("fPartID"), partSpec);
    bomGrid->setAutoEdit(true);
    bomGrid->setAllowInsert(true);
    connect(bomGrid, &ui::DataGrid::lookupDoubleClicked, this, [this](const QString&) {
        if (!acAddLine->isEnabled()) return;
        const int id = pick(Picker::Product, this);
        if (id <= 0) return;
        ui::guarded(this, [&] {
            QProducts.ensureKey(id);
            if (QBOM.isEmpty()) QBOM.append();
            bomGrid->gridModel()->writeCell(QBOM.currentIndex(), QBOM.fieldIndex(QStringLiteral("fPartID")), id);
        });
    });
    p4->addWidget(lineBar);
    p4->addWidget(bomGrid);

    auto* p5 = new QVBoxLayout(page(QStringLiteral("产品图样")));
    picture = new QLabel(this);
    picture->setAlignment(Qt::AlignCenter);
    picture->setMinimumSize(240, 180);
    picture->setFrameShape(QFrame::StyledPanel);
    btnSelectPicture = new QPushButton(QStringLiteral("选择图片[&S]"), this);
    btnDeletePicture = new QPushButton(QStringLiteral("删除图片[&D]"), this);
    btnSavePicture = new QPushButton(QStringLiteral("图片另存[&O]"), this);
    auto* pictureButtons = new QHBoxLayout;
    for (QPushButton* b : {btnSelectPicture, btnDeletePicture, btnSavePicture}) pictureButtons->addWidget(b);
    pictureButtons->addStretch();
    p5->addWidget(picture, 1);
    p5->addLayout(pictureButtons);
    connect(btnSelectPicture, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("选择图片"), QString(),
                                                          QStringLiteral("图片文件(*.jpg *.jpeg)"));
        if (!path.isEmpty()) loadPicture(path);
    });
    connect(btnDeletePicture, &QPushButton::clicked, this, [this] { deletePicture(); });
    connect(btnSavePicture, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("保存图片"),
                                                          QBaseInfo.text(QStringLiteral("fCode")) + QStringLiteral(".jpg"),
                                                          QStringLiteral("图片文件(*.jpg)"), nullptr,
                                                          QFileDialog::DontConfirmOverwrite);
        if (!path.isEmpty()) savePictureAs(path);
    });

    auto* p6 = new QVBoxLayout(page(QStringLiteral("产品工艺单")));
    edFilePath = new QLineEdit(this);
    edFilePath->setReadOnly(true);
    btnOpenFile = new QPushButton(QStringLiteral("打开工艺文件[&O]"), this);
    btnSelectFile = new QPushButton(QStringLiteral("选择工艺文件[&S]"), this);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("工艺文件目录："), this));
    fileRow->addWidget(edFilePath, 1);
    auto* fileButtons = new QHBoxLayout;
    fileButtons->addWidget(btnOpenFile);
    fileButtons->addWidget(btnSelectFile);
    fileButtons->addStretch();
    p6->addLayout(fileRow);
    p6->addLayout(fileButtons);
    p6->addStretch();
    connect(btnOpenFile, &QPushButton::clicked, this, [this] { openTechnics(); });
    connect(btnSelectFile, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("选择工艺文件"), QString(),
                                                          QStringLiteral("工艺文件(*.Doc);;所有文件(*.*)"));
        if (!path.isEmpty()) setTechnicsPath(path);
    });

    productGrid = new ui::DataGrid(&QBaseInfo, this);
    productGrid->setColumns({{QStringLiteral("fCode"), QStringLiteral("存货代码"), 110},
                             {QStringLiteral("fName"), QStringLiteral("存货名称"), 150},
                             {QStringLiteral("fTypeCode"), QStringLiteral("类别代码"), 70},
                             {QStringLiteral("fID"), QStringLiteral("ID"), 50}});
    productGrid->setReadOnly(true);
    productGrid->setRowSelect(true);
    disableWhileEditing(productGrid);
    editLayout()->addWidget(pages);
    editLayout()->addWidget(productGrid, 1);

    search = new TfrmLookupProduct(this);
    setFindColumns({{QStringLiteral("fCode"), QStringLiteral("存货代码"), 100},
                    {QStringLiteral("fName"), QStringLiteral("存货名称"), 150}});

    // --- reactions
    connect(&QTypeTree, &RecordSet::currentChanged, this, [this] {
        if (!isEditing() && !filtering_) applyTypeFilter();
    });
    connect(&QBaseInfo, &RecordSet::stateChanged, this, [this] {
        if (isEditing()) startEditingDetails();
    });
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
    applyTypeFilter();
    ui::guarded(this, [this] {
        QBOM.open();
        QProductImage.open();
        QProductTechnics.open();
    });
    resize(900, 600);
    FormCreate();
    showPicture();
}

bool TfrmBaseProduct::hasId() const {
    const QVariant id = QBaseInfo.value(QStringLiteral("fID"));
    return !id.isNull() && id.toInt() > 0;
}

// ---------------------------------------------------------------------------------------
// filters

void TfrmBaseProduct::applyTypeFilter() {
    ui::WaitCursor wait;
    ui::guarded(this, [this] {
        QBaseInfo.close();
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
    if (isEditing()) return;
    if (search->run()) applyFilter(search->conditions());
}

void TfrmBaseProduct::applyFilter(const SearchConditions& conditions) {
    ui::WaitCursor wait;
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
    if (QTypeTree.isActive() && !QTypeTree.isEmpty()) {
        QBaseInfo.setValue(QStringLiteral("fTypeID"), QTypeTree.value(QStringLiteral("fID")));
        QBaseInfo.setValue(QStringLiteral("fCode"), u'-' + QTypeTree.text(QStringLiteral("fCode")));
    }
    QBaseInfo.setValue(QStringLiteral("fStatus"), 1);
    QBaseInfo.setValue(QStringLiteral("fIsPackage"), 1);
    pages->setCurrentIndex(0);
    links()->refresh();
    // the product's own part of the code goes before "-" and the type's code
    edCode->setFocus();
    edCode->setCursorPosition(0);
}

void TfrmBaseProduct::acCopyExecute() {
    if (isEditing() || !CanInsert || QBaseInfo.isEmpty()) return;
    static const char* const copied[] = {"fName",     "fEnglishName", "fSpec",      "fColor",  "fUnitsName",
                                         "fLevel",    "fTypeID",      "fRetailPrice", "fPrePrice", "fWholePrice",
                                         "fRefPrice", "fMinNum",      "fMaxNum",    "fMinSum", "fMaxSum",
                                         "fStatus",   "fIsPackage",   "fNotes"};
    QVariantList values;
    for (const char* name : copied) values << QBaseInfo.value(QString::fromLatin1(name));
    acNewExecute();
    if (QBaseInfo.state() != RecordSet::Insert) return;
    ui::guarded(this, [&] {
        for (size_t i = 0; i < std::size(copied); ++i)
            QBaseInfo.setValue(QString::fromLatin1(copied[i]), values[int(i)]);
    });
    links()->refresh();
    edCode->setCursorPosition(0);
}

void TfrmBaseProduct::QBaseInfoBeforePost() {
    // a component line still open in the grid goes into the batch first
    if (bomGrid->isCellEditing() && !bomGrid->commitEditor()) throw data::Abort{};
    if (QBOM.isEditing()) {
        if (QBOM.state() == RecordSet::Insert && QBOM.value(QStringLiteral("fPartID")).isNull() && !QBOM.isModified())
            QBOM.cancel();
        else
            QBOM.post();
    }
    requireField(QStringLiteral("fCode"), QStringLiteral("产品编号不能为空，请重新输入！"));
    requireField(QStringLiteral("fName"), QStringLiteral("产品名称不能为空，请重新输入！"));
    requireField(QStringLiteral("fTypeID"), QStringLiteral("产品类别编号不能为空，请重新输入！"), true);
    requireField(QStringLiteral("fUnitsName"), QStringLiteral("计量单位不能为空，请重新输入！"));
    requireField(QStringLiteral("fStatus"), QStringLiteral("状态不能为空，请重新输入！"));
    requireField(QStringLiteral("fIsPackage"), QStringLiteral("是否组装不能为空，请重新输入！"));
}

// Inside the product's transaction, after its row: picture, document path, components.
void TfrmBaseProduct::writeDetails() {
    Connection& c = *QBaseInfo.connection();
    const QVariant id = QBaseInfo.value(QStringLiteral("fID"));
    if (imageChange_ == Change::Replace) {
        c.exec(QStringLiteral("insert into tProductImage (fProductID, fImage) values (:p, :image) "
                              "on conflict (fProductID) do update set fImage = excluded.fImage"),
               {{QStringLiteral("p"), id}, {QStringLiteral("image"), imageBytes_}});
    } else if (imageChange_ == Change::Remove) {
        c.exec(QStringLiteral("delete from tProductImage where fProductID = :p"), {{QStringLiteral("p"), id}});
    }
    if (pathChanged_) {
        c.exec(QStringLiteral("insert into tProductTechnics (fProductID, fFilePath) values (:p, :path) "
                              "on conflict (fProductID) do update set fFilePath = excluded.fFilePath"),
               {{QStringLiteral("p"), id}, {QStringLiteral("path"), path_}});
    }
    if (QBOM.hasPendingUpdates()) QBOM.applyUpdates();
}

void TfrmBaseProduct::detailsSaved() {
    imageChange_ = Change::None;
    imageBytes_.clear();
    pathChanged_ = false;
    path_.clear();
    QBOM.commitUpdates();
    QBOM.attach();
    QProductImage.requery();
    QProductTechnics.requery();
    showPicture();
}

void TfrmBaseProduct::cancelDetails() {
    imageChange_ = Change::None;
    imageBytes_.clear();
    pathChanged_ = false;
    path_.clear();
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
    if (!acCopy || !bomGrid || !btnOpenFile) return;
    const bool editing = isEditing();
    const bool lines = editing && hasId();
    acCopy->setEnabled(CanInsert && !editing && QBaseInfo.isActive());
    for (QAction* a : {acAddLine, acCopyBom, acSaveLine, acCancelLine}) a->setEnabled(lines);
    for (QPushButton* b : {btnSelectFile, btnSelectPicture, btnDeletePicture}) b->setEnabled(lines);
    acDelLine->setEnabled(editing);
    bomGrid->setReadOnly(!lines);
    btnSavePicture->setEnabled(!shown_.isNull());
    btnOpenFile->setEnabled(!technicsPath().isEmpty());
    edFilePath->setText(technicsPath());
}

// ---------------------------------------------------------------------------------------
// components

void TfrmBaseProduct::addLine() {
    if (!acAddLine->isEnabled()) return;
    ui::guarded(this, [this] { QBOM.append(); });
    bomGrid->setFocus();
    bomGrid->setCurrentColumn(bomGrid->columnOf(QStringLiteral("sCode")));
}

void TfrmBaseProduct::deleteLine() {
    if (!isEditing() || QBOM.isEmpty()) return;
    ui::guarded(this, [this] {
        if (QBOM.state() == RecordSet::Insert)
            QBOM.cancel();
        else
            QBOM.remove();
    });
}

bool TfrmBaseProduct::saveLines() {
    if (!acSaveLine->isEnabled()) return false;
    if (bomGrid->isCellEditing() && !bomGrid->commitEditor()) return false;
    ui::WaitCursor wait;
    return ui::guarded(
        this,
        [this] {
            QBOM.checkBrowseMode();
            Transaction t(*QBaseInfo.connection());
            QBOM.applyUpdates();
            t.commit();
            QBOM.commitUpdates();
        },
        QStringLiteral("存盘失败！"));
}

void TfrmBaseProduct::cancelLines() {
    if (!acCancelLine->isEnabled()) return;
    if (!msg::warningOkCancel(this, QStringLiteral("您确定要取消BOM的修改吗?"))) return;
    ui::guarded(this, [this] {
        if (QBOM.isEditing()) QBOM.cancel();
        QBOM.cancelUpdates();
    });
}

void TfrmBaseProduct::copyBomFrom(int productId) {
    if (!acCopyBom->isEnabled()) return;
    ResultTable source;
    if (!ui::guarded(this, [&] {
            QSqlQuery q = QBaseInfo.connection()->exec(
                QStringLiteral("Select fPartID,fQty from tBOM where fParentID=:ProductID order by fID"),
                {{QStringLiteral("ProductID"), productId}});
            source = ResultTable::read(q);
        }))
        return;
    // the first line refused stops the copy; the lines before it stay
    const bool ok = ui::guarded(this, [&] {
        for (int r = 0; r < source.rowCount(); ++r) {
            QBOM.append();
            QBOM.setValue(QStringLiteral("fPartID"), source.value(r, QStringLiteral("fPartID")));
            QBOM.setValue(QStringLiteral("fQty"), source.value(r, QStringLiteral("fQty")));
            QBOM.post();
        }
    });
    if (!ok && QBOM.state() == RecordSet::Insert) ui::guarded(this, [this] { QBOM.cancel(); });
}

// ---------------------------------------------------------------------------------------
// picture

void TfrmBaseProduct::showPicture() {
    QByteArray bytes;
    if (imageChange_ == Change::Replace)
        bytes = imageBytes_;
    else if (imageChange_ == Change::None && QProductImage.isActive() && !QProductImage.isEmpty())
        bytes = QProductImage.value(QStringLiteral("fImage")).toByteArray();
    shown_ = bytes.isEmpty() ? QImage() : QImage::fromData(bytes);
    if (!picture) return;
    if (shown_.isNull())
        picture->clear();
    else
        picture->setPixmap(QPixmap::fromImage(
            shown_.scaled(picture->size().expandedTo(QSize(240, 180)), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    if (btnSavePicture) btnSavePicture->setEnabled(!shown_.isNull());
}

bool TfrmBaseProduct::loadPicture(const QString& path) {
    if (!isEditing() || !hasId()) return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        msg::error(this, QStringLiteral("无法读取图片文件：%1").arg(QDir::toNativeSeparators(path)));
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty() || QImage::fromData(bytes).isNull()) {
        msg::error(this, QStringLiteral("所选文件不是有效的图片，图片没有改变：%1").arg(QDir::toNativeSeparators(path)));
        return false;
    }
    imageBytes_ = bytes;
    imageChange_ = Change::Replace;
    showPicture();
    return true;
}

void TfrmBaseProduct::deletePicture() {
    if (!isEditing() || !hasId() || shown_.isNull()) return;
    if (!msg::warningOkCancel(this, QStringLiteral("您确定要删除当前图片吗?"))) return;
    imageBytes_.clear();
    imageChange_ = Change::Remove;
    showPicture();
}

bool TfrmBaseProduct::savePictureAs(const QString& path) {
    if (shown_.isNull()) return false;
    if (QFileInfo::exists(path) && !msg::okCancel(this, QStringLiteral("文件已经存在，是否覆盖？"))) return false;
    QByteArray bytes = imageChange_ == Change::Replace ? imageBytes_
                                                       : QProductImage.value(QStringLiteral("fImage")).toByteArray();
    QBuffer buffer(&bytes);
    const bool jpeg = QImageReader(&buffer).format() == "jpeg";
    bool ok = false;
    if (jpeg) {
        // a JPEG is written as it is stored, without re-encoding it
        QFile out(path);
        ok = out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(bytes) == bytes.size();
    } else {
        ok = shown_.save(path, "JPG");
    }
    if (!ok) msg::error(this, QStringLiteral("保存文件失败！"));
    return ok;
}

// ---------------------------------------------------------------------------------------
// process document

QString TfrmBaseProduct::technicsPath() const {
    if (pathChanged_) return path_;
    if (QProductTechnics.isActive() && !QProductTechnics.isEmpty())
        return QProductTechnics.text(QStringLiteral("fFilePath"));
    return {};
}

bool TfrmBaseProduct::setTechnicsPath(const QString& path) {
    if (!isEditing() || !hasId() || path.isEmpty()) return false;
    const QString full = QFileInfo(path).absoluteFilePath();
    if (full.size() > 200) {
        msg::warning(this, QStringLiteral("工艺文件的路径超过200个字符，请把文件放到路径较短的目录中再选择！"));
        return false;
    }
    path_ = full;
    pathChanged_ = true;
    dsBaseInfoStateChange();
    return true;
}

bool TfrmBaseProduct::openTechnics() {
    const QString path = technicsPath();
    if (path.isEmpty()) return false;
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile()) {
        msg::warning(this, QStringLiteral("工艺文件不存在：%1").arg(QDir::toNativeSeparators(path)));
        return false;
    }
    // shown by the desktop's viewer for its type; never run
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()))) {
        msg::warning(this, QStringLiteral("无法打开工艺文件：%1").arg(QDir::toNativeSeparators(path)));
        return false;
    }
    return true;
}

TESSOR_REGISTER_WINDOW_CLASS(TfrmBaseProduct);

}  // namespace tessor::client
