/*
 * A shared editor window for customers and providers. The subclass chooses a Texts set (table,
 * captions, labels, messages). The base constructor sets the paged query, the uniqueness check,
 * the area list and the partner search. The subclass constructor then calls build(), which lays
 * out five field groups and declares every field. The Filter action re-opens the record set on
 * FilterSQL plus the search's conditions. The opening balances stay read-only once the account
 * book is in effect.
 */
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
#include "widgets/datagrid.h"
#include "widgets/dataguard.h"
#include "widgets/lookupcombo.h"

namespace tessor::client {

using data::FieldType;

TfrmBasePartner::TfrmBasePartner(QWidget* owner, const QString& actionName, int moduleId, const Texts& texts)
    : TfrmBaseInfoBase(owner, actionName, moduleId), texts_(texts),
      areas_(Lookup::Areas, &TdmClient::instance()->account()) {
    setWindowTitle(texts.caption);
    // Kept as a bare SELECT, because applyFilter appends " Where ..." and " order by fCode" to it.
    FilterSQL = QStringLiteral("Select * from ") + texts.table;
    QBaseInfo.setSql(FilterSQL + QStringLiteral(" order by fCode"));
    QBaseInfo.setUpdateTable(texts.table);
    QBaseInfo.setPaging(data::RecordSet::kPageRows, QStringLiteral("fCode;fID"));  // grows without bound
    // For customers this becomes "select fID from tCustomer where upper(fcode) = upper(:Code)".
    setUniqueSql(QStringLiteral("select fID from %1 where upper(fcode) = upper(:Code)").arg(texts.table));
    // Opened here, before build, so the area combo made there already has rows.
    ui::guarded(this, [this] { areas_.open(); });
    LookupList::refreshOnActivate(this, {&areas_});

    search = new TfrmLookupProCus(this);
    acFilter->setVisible(true);
    // acFilterExecute itself refuses to run while a row is being edited.
    connect(acFilter, &QAction::triggered, this, [this] { acFilterExecute(); });
}

// Must be called from the subclass constructor and not from the base one: makeTypeEditor only
// reaches the subclass's override once the subclass is under construction, and for providers it
// needs types_.
void TfrmBasePartner::build() {
    pages = new QTabWidget(editPanel());
    editLayout()->addWidget(pages);
    auto page = [this](const QString& title) {
        auto* w = new QWidget(pages);
        auto* form = new QFormLayout(w);
        pages->addTab(w, title);
        return form;
    };
    QFormLayout* p1 = page(QStringLiteral("基础资料1"));
    QFormLayout* p2 = page(QStringLiteral("基础资料2"));
    QFormLayout* p3 = page(QStringLiteral("财务资料"));
    // The group belongs to the finance page; declare fills it as form 3, and it is added to that
    // page afterwards.
    gbOpening = new QGroupBox(QStringLiteral("帐套启用前有效"), pages);
    auto* opening = new QFormLayout(gbOpening);
    QFormLayout* p4 = page(QStringLiteral("备注"));
    // A copy of the area spec with clearing allowed, so a partner can have no area; TreeCombo
    // builds the hierarchy from fParentID.
    ui::LookupSpec areaSpec = areas_.lookupSpec();
    areaSpec.allowClear = true;
    cbArea = new TreeCombo(areaSpec, QStringLiteral("fParentID"));

    // Read once here for the first read-only state; dsBaseInfoStateChange applies it again on each
    // state change.
    const bool inEffect = session().accountInEffect;
    const QString money = QStringLiteral("0.00");
    auto f = [](const char* name, const QString& label = {}) { return FieldDecl(QString::fromLatin1(name), label); };
    auto line = [&f](const char* name, const char* editLabel, int form) {
        return f(name).line(QString::fromUtf8(editLabel)).in(form);
    };
    declare({f("fID").key(),
             f("fCode", texts_.listCode).size(50).line(texts_.codeLabel).grid(90).find(90),
             f("fName", texts_.listName).size(50).line(texts_.nameLabel).grid(160).find(160),
             f("fFullName", texts_.fullNameLabel.trimmed().chopped(1)).size(200).line(texts_.fullNameLabel),
             f("fAreaID", QStringLiteral("地区代码")).editor(QStringLiteral("所属地区："), cbArea)
                 .onChange([this](data::RecordSet& rs) {
                     // the area's code goes with it (the database keeps it too)
                     const QVariant area = rs.value(QStringLiteral("fAreaID"));
                     // The area code follows the chosen area: an area is looked up by fID and its
                     // fCode is copied, and a cleared area clears the code. The partner search
                     // filters on fAreaCode, so the two must stay in step.
                     rs.setValue(QStringLiteral("fAreaCode"),
                                 area.isNull() ? QVariant()
                                               : areas_.lookup(QStringLiteral("fID"), {area}, QStringLiteral("fCode")));
                 }),
             f("fAreaCode", QStringLiteral("地区代码")).dbMaintained(),
             f("fTypeID", texts_.typeLabel.trimmed().chopped(1)).editor(texts_.typeLabel, makeTypeEditor()),
             line("fAddress", "地    址：", 0),
             line("fPostCode", "邮    编：", 0),
             line("fTel", "电    话：", 0),
             line("fFax", "传    真：", 0),
             line("fRelation", "联 系 人：", 0),
             line("fMobilePhone", "手　　机：", 1),
             line("fPosition", "职　　务：", 1),
             line("fEmail", "Email：", 1),
             line("fTaxAccount", "税　　号：", 1),
             line("fBank", "开户银行：", 1),
             line("fBankAccount", "银行帐号：", 1),
             f("fBeginDate", texts_.beginDateLabel.chopped(1)).format(QStringLiteral("yyyy-mm-dd"))
                 .date(texts_.beginDateLabel).in(1),
             f("fStatus", QStringLiteral("状态")).type(FieldType::Boolean)
                 .check(QStringLiteral("状　　态："), texts_.statusText).in(1),
             line("fHomePage", " 主　　页：", 1),
             line("fEnglishName", "英文名称：", 1),
             f("fMaxPaySum", QStringLiteral("允许最大应付")).format(money).line(QStringLiteral("允许最大应付：")).in(2),
             f("fMaxRemain", QStringLiteral("允许最大余额")).format(money).line(QStringLiteral("允许最大余额：")).in(2),
             f("fRate", QStringLiteral("定金比例")).format(money).line(QStringLiteral("定金比例：")).in(2),
             f("fOriginSum", texts_.originLabel).format(money).readOnly(inEffect)
                 .line(texts_.originLabel + u'：').in(3),
             f("fRemain", QStringLiteral("结余金额")).format(money).readOnly(inEffect)
                 .line(QStringLiteral("期初余额：")).in(3),
             f("fNotes").memo(QString()).in(4),
             f("fCreditMoney", QStringLiteral("受誉额")).readOnly(),
             f("fCreditDate", QStringLiteral("信用日期")).readOnly()},
            {p1, p2, p3, opening, p4});
    // Added only after declare has filled the group's form.
    p3->addRow(gbOpening);
    validateUnique(QStringLiteral("fCode"), texts_.duplicateCode);
    edCode = fieldEditor<QLineEdit>(this, QStringLiteral("fCode"));
    setUpperCase(edCode);
    // These editors stay null until build runs; the checks in dsBaseInfoStateChange allow for
    // that.
    edOriginSum = fieldEditor<QLineEdit>(this, QStringLiteral("fOriginSum"));
    edRemain = fieldEditor<QLineEdit>(this, QStringLiteral("fRemain"));
    resize(820, 500);
    FormCreate();
}

void TfrmBasePartner::QBaseInfoAfterInsert() {
    // A new partner starts as active, and the first tab is shown so that the code editor is
    // visible when it takes the focus.
    QBaseInfo.setValue(QStringLiteral("fStatus"), 1);
    pages->setCurrentIndex(0);
    edCode->setFocus();
}

void TfrmBasePartner::dsBaseInfoStateChange() {
    // The base state handling runs first, so this read-only rule is applied after it.
    TfrmBaseInfoBase::dsBaseInfoStateChange();
    // the opening balances are fixed once the account book is in effect
    const bool open = isEditing() && !session().accountInEffect;
    if (edOriginSum) edOriginSum->setReadOnly(!open);
    if (edRemain) edRemain->setReadOnly(!open);
}

void TfrmBasePartner::acFilterExecute() {
    // openOn closes the record set first, which would throw away a row in the middle of being
    // edited.
    if (isEditing()) return;
    if (search->run()) applyFilter(search->conditions());
}

void TfrmBasePartner::applyFilter(const SearchConditions& conditions) {
    // The search dialog's conditions are applied to the main record set.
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
    t.duplicateCode = QStringLiteral("供应商编码重复，请重新输入");
    t.listCode = QStringLiteral("供应商编号");
    t.listName = QStringLiteral("供应商名称");
    return t;
}
}  // namespace

// build runs in the body, once the object is a TfrmBaseCustomer.
TfrmBaseCustomer::TfrmBaseCustomer(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmBasePartner(owner, actionName, moduleId, customerTexts()) {
    build();
}

// A plain line edit for the customer type.
QWidget* TfrmBaseCustomer::makeTypeEditor() { return new QLineEdit; }

TfrmBaseProvider::TfrmBaseProvider(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmBasePartner(owner, actionName, moduleId, providerTexts()),
      types_(Lookup::ProviderTypes, &TdmClient::instance()->account()) {
    // Opened before build, so the type combo has rows.
    ui::guarded(this, [this] { types_.open(); });
    LookupList::refreshOnActivate(this, {&types_});
    build();
}

QWidget* TfrmBaseProvider::makeTypeEditor() { return new ui::LookupCombo(types_.lookupSpec()); }

}  // namespace tessor::client
