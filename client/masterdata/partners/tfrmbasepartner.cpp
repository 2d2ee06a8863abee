#include "client/masterdata/partners/tfrmbasepartner.h"

#include <QAction>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QVBoxLayout>

#include "client/masterdata/pickers/searchconditions.h"
#include "client/masterdata/pickers/tfrmsearch.h"
#include "client/masterdata/pickers/treecombo.h"
#include "client/masterdata/pickers/uppercase.h"
#include "client/session/session.h"
#include "client/session/tdmclient.h"
#include "client/shell/windowregistry.h"
#include "widgets/datagrid.h"
#include "widgets/dataguard.h"
#include "widgets/lookupcombo.h"

namespace tessor::client {

using data::FieldType;

TfrmBasePartner::TfrmBasePartner(QWidget* owner, const QString& actionName, int moduleId, const Texts& texts)
    : TfrmBaseInfoBase(owner, actionName, moduleId), texts_(texts),
      areas_(Lookup::Areas, &TdmClient::instance()->account()) {
    setWindowTitle(texts.caption);
    FilterSQL = QStringLiteral("Select * from ") + texts.table;
    QBaseInfo.setSql(FilterSQL + QStringLiteral(" order by fCode"));
    QBaseInfo.setUpdateTable(texts.table);
    const bool inEffect = session().accountInEffect;
    auto f = [this](const char* name, const QString& label) {
        return QBaseInfo.field(QString::fromLatin1(name)).label(label);
    };
    QBaseInfo.field(QStringLiteral("fID")).dbMaintained().hidden();
    f("fCode", texts.listCode).size(50);
    f("fName", texts.listName).size(50);
    f("fFullName", texts.fullNameLabel.trimmed().chopped(1)).size(200);
    f("fAreaID", QStringLiteral("地区代码"));
    f("fAreaCode", QStringLiteral("地区代码")).dbMaintained();
    f("fTypeID", texts.typeLabel.trimmed().chopped(1));
    f("fBeginDate", texts.beginDateLabel.chopped(1)).format(QStringLiteral("yyyy-mm-dd"));
    f("fStatus", QStringLiteral("状态")).type(FieldType::Boolean);
    f("fOriginSum", texts.originLabel).format(QStringLiteral("0.00")).readOnly(inEffect);
    f("fRemain", QStringLiteral("结余金额")).format(QStringLiteral("0.00")).readOnly(inEffect);
    f("fMaxPaySum", QStringLiteral("允许最大应付")).format(QStringLiteral("0.00"));
    f("fMaxRemain", QStringLiteral("允许最大余额")).format(QStringLiteral("0.00"));
    f("fRate", QStringLiteral("定金比例")).format(QStringLiteral("0.00"));
    f("fCreditMoney", QStringLiteral("受誉额")).readOnly();
    f("fCreditDate", QStringLiteral("信用日期")).readOnly();
    setUniqueSql(QStringLiteral("select fID from %1 where upper(fcode) = upper(:Code)").arg(texts.table));
    validateUnique(QStringLiteral("fCode"), texts.duplicateCode);

    // the area's code goes with it (the database keeps it too)
    ui::guarded(this, [this] { areas_.open(); });
    LookupList::refreshOnActivate(this, {&areas_});
    QBaseInfo.field(QStringLiteral("fAreaID")).onChange([this](data::RecordSet& rs) {
        const QVariant area = rs.value(QStringLiteral("fAreaID"));
        rs.setValue(QStringLiteral("fAreaCode"),
                    area.isNull() ? QVariant() : areas_.lookup(QStringLiteral("fID"), {area}, QStringLiteral("fCode")));
    });

    search = new TfrmLookupProCus(this);
    acFilter->setVisible(true);
    connect(acFilter, &QAction::triggered, this, [this] { acFilterExecute(); });
}

void TfrmBasePartner::build() {
    addListGrid({{QStringLiteral("fCode"), texts_.listCode, 90}, {QStringLiteral("fName"), texts_.listName, 160}});
    pages = new QTabWidget(editPanel());
    editLayout()->addWidget(pages);
    auto page = [this](const QString& title) {
        auto* w = new QWidget(pages);
        auto* form = new QFormLayout(w);
        pages->addTab(w, title);
        return form;
    };
    QFormLayout* p1 = page(QStringLiteral("基础资料1"));
    edCode = addLineEdit(texts_.codeLabel, QStringLiteral("fCode"), p1);
    setUpperCase(edCode);
    addLineEdit(texts_.nameLabel, QStringLiteral("fName"), p1);
    addLineEdit(texts_.fullNameLabel, QStringLiteral("fFullName"), p1);
    ui::LookupSpec areaSpec = areas_.spec();
    areaSpec.allowClear = true;
    cbArea = new TreeCombo(areaSpec, QStringLiteral("fParentID"), this);
    links()->link(cbArea, QStringLiteral("fAreaID"));
    p1->addRow(QStringLiteral("所属地区："), cbArea);
    p1->addRow(texts_.typeLabel, makeTypeEditor(p1));
    addLineEdit(QStringLiteral("地    址："), QStringLiteral("fAddress"), p1);
    addLineEdit(QStringLiteral("邮    编："), QStringLiteral("fPostCode"), p1);
    addLineEdit(QStringLiteral("电    话："), QStringLiteral("fTel"), p1);
    addLineEdit(QStringLiteral("传    真："), QStringLiteral("fFax"), p1);
    addLineEdit(QStringLiteral("联 系 人："), QStringLiteral("fRelation"), p1);

    QFormLayout* p2 = page(QStringLiteral("基础资料2"));
    addLineEdit(QStringLiteral("手　　机："), QStringLiteral("fMobilePhone"), p2);
    addLineEdit(QStringLiteral("职　　务："), QStringLiteral("fPosition"), p2);
    addLineEdit(QStringLiteral("Email："), QStringLiteral("fEmail"), p2);
    addLineEdit(QStringLiteral("税　　号："), QStringLiteral("fTaxAccount"), p2);
    addLineEdit(QStringLiteral("开户银行："), QStringLiteral("fBank"), p2);
    addLineEdit(QStringLiteral("银行帐号："), QStringLiteral("fBankAccount"), p2);
    addDate(texts_.beginDateLabel, QStringLiteral("fBeginDate"), p2);
    addCheck(QStringLiteral("状　　态："), texts_.statusText, QStringLiteral("fStatus"), p2);
    addLineEdit(QStringLiteral(" 主　　页："), QStringLiteral("fHomePage"), p2);
    addLineEdit(QStringLiteral("英文名称："), QStringLiteral("fEnglishName"), p2);

    QFormLayout* p3 = page(QStringLiteral("财务资料"));
    addLineEdit(QStringLiteral("允许最大应付："), QStringLiteral("fMaxPaySum"), p3);
    addLineEdit(QStringLiteral("允许最大余额："), QStringLiteral("fMaxRemain"), p3);
    addLineEdit(QStringLiteral("定金比例："), QStringLiteral("fRate"), p3);
    gbOpening = new QGroupBox(QStringLiteral("帐套启用前有效"), pages);
    auto* opening = new QFormLayout(gbOpening);
    edOriginSum = addLineEdit(texts_.originLabel + u'：', QStringLiteral("fOriginSum"), opening);
    edRemain = addLineEdit(QStringLiteral("期初余额："), QStringLiteral("fRemain"), opening);
    p3->addRow(gbOpening);

    QFormLayout* p4 = page(QStringLiteral("备注"));
    addMemo(QString(), QStringLiteral("fNotes"), p4);

    setFindColumns({{QStringLiteral("fCode"), texts_.listCode, 90}, {QStringLiteral("fName"), texts_.listName, 160}});
    resize(820, 500);
    FormCreate();
}

void TfrmBasePartner::QBaseInfoBeforePost() {
    requireField(QStringLiteral("fCode"), texts_.emptyCode);
    requireField(QStringLiteral("fName"), texts_.emptyName);
}

void TfrmBasePartner::QBaseInfoAfterInsert() {
    QBaseInfo.setValue(QStringLiteral("fStatus"), 1);
    pages->setCurrentIndex(0);
    edCode->setFocus();
}

void TfrmBasePartner::dsBaseInfoStateChange() {
    TfrmBaseInfoBase::dsBaseInfoStateChange();
    // the opening balances are fixed once the account book is in effect
    const bool open = isEditing() && !session().accountInEffect;
    if (edOriginSum) edOriginSum->setReadOnly(!open);
    if (edRemain) edRemain->setReadOnly(!open);
}

void TfrmBasePartner::acFilterExecute() {
    if (isEditing()) return;
    if (search->run()) applyFilter(search->conditions());
}

void TfrmBasePartner::applyFilter(const SearchConditions& conditions) {
    ui::guarded(this, [&] { conditions.openOn(QBaseInfo, FilterSQL, QStringLiteral(" order by fCode")); });
}

// ---------------------------------------------------------------------------------------

namespace {
TfrmBasePartner::Texts customerTexts() {
    TfrmBasePartner::Texts t;
    t.caption = QStringLiteral("客户基础资料");
    t.table = QStringLiteral("tCustomer");
    t.codeLabel = QStringLiteral("客户代码：");
    t.nameLabel = QStringLiteral("客户名称：");
    t.fullNameLabel = QStringLiteral("客户全称：");
    t.typeLabel = QStringLiteral("客户类型：");
    t.beginDateLabel = QStringLiteral("启用日期：");
    t.statusText = QStringLiteral("是否启用");
    t.originLabel = QStringLiteral("期初应收");
    t.emptyCode = QStringLiteral("客户编号不能为空，请重新输入！");
    t.emptyName = QStringLiteral("客户名称不能为空，请重新输入！");
    t.duplicateCode = QStringLiteral("客户编码重复，请重新输入");
    t.listCode = QStringLiteral("客户代码");
    t.listName = QStringLiteral("客户名称");
    return t;
}

TfrmBasePartner::Texts providerTexts() {
    TfrmBasePartner::Texts t;
    t.caption = QStringLiteral("供应商基础资料");
    t.table = QStringLiteral("tProvider");
    t.codeLabel = QStringLiteral("供应商代码：");
    t.nameLabel = QStringLiteral("供应商名称：");
    t.fullNameLabel = QStringLiteral(" 供应商全名：");
    t.typeLabel = QStringLiteral("供应商类型：");
    t.beginDateLabel = QStringLiteral("开始日期：");
    t.statusText = QStringLiteral("启  用");
    t.originLabel = QStringLiteral("期初应付");
    t.emptyCode = QStringLiteral("供应商编号不能为空，请重新输入！");
    t.emptyName = QStringLiteral("供应商名称不能为空，请重新输入！");
    t.duplicateCode = QStringLiteral("供应商编码重复，请重新输入");
    t.listCode = QStringLiteral("供应商编号");
    t.listName = QStringLiteral("供应商名称");
    return t;
}
}  // namespace

TfrmBaseCustomer::TfrmBaseCustomer(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmBasePartner(owner, actionName, moduleId, customerTexts()) {
    build();
}

QWidget* TfrmBaseCustomer::makeTypeEditor(QFormLayout*) {
    auto* edit = new QLineEdit(this);
    links()->link(edit, QStringLiteral("fTypeID"));
    return edit;
}

TfrmBaseProvider::TfrmBaseProvider(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmBasePartner(owner, actionName, moduleId, providerTexts()),
      types_(Lookup::ProviderTypes, &TdmClient::instance()->account()) {
    ui::guarded(this, [this] { types_.open(); });
    LookupList::refreshOnActivate(this, {&types_});
    build();
}

QWidget* TfrmBaseProvider::makeTypeEditor(QFormLayout*) {
    auto* combo = new ui::LookupCombo(types_.spec(), this);
    links()->link(combo, QStringLiteral("fTypeID"));
    return combo;
}

void TfrmBaseProvider::QBaseInfoBeforePost() {
    TfrmBasePartner::QBaseInfoBeforePost();
    requireField(QStringLiteral("fTypeID"), QStringLiteral("供应商类别不能为空，请重新输入！"), true);
}

TESSOR_REGISTER_WINDOW_CLASS(TfrmBaseCustomer);
TESSOR_REGISTER_WINDOW_CLASS(TfrmBaseProvider);

}  // namespace tessor::client
