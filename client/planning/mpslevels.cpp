/*
 * TfrmTreeMPS builds three LevelPanels and chains them. Sections follow mps_, processes follow the
 * sections panel's rows, and cells follow the processes panel's rows, so moving in one level
 * reloads the next. The panels are pages whose order matches levels_, and their arrows step
 * between those pages. Saving processes also widens the current section's dates inside the same
 * transaction, and keeps or drops that change together with the processes.
 */
#include "client/planning/tfrmtreemps.h"

#include <QPushButton>
#include <QStackedWidget>

#include <cmath>

#include "client/session/tdmclient.h"
#include "client/shell/windowregistry.h"
#include "client/shell/windows.h"
#include "database/proccall.h"
#include "widgets/dataguard.h"
#include "widgets/msgbox.h"

// The planning window's three levels, declared, and what its processes do beyond them.
namespace tessor::client {

using data::RecordSet;

namespace {
Connection& account() { return TdmClient::instance()->account(); }
}  // namespace

void TfrmTreeMPS::makeLevels() {
    const QString ymd = QStringLiteral("yyyy-mm-dd");
    // With an empty definitionFilter, the whole of tDefSection is read when the panel is built.
    // Sections have only a down arrow and no date rule against the MPS.
    auto* sections = new LevelPanel(
        {QStringLiteral("工段计划编制"), QStringLiteral("tSection"), QStringLiteral("fMPSID"),
         QStringLiteral("Select * from tSection where fMpsID=:fID Order by fSeqNo"), QStringLiteral("tDefSection"), {}, {},
         {{QStringLiteral("MPS名称："), QStringLiteral("fName")}, {QStringLiteral("日　　期："), QStringLiteral("fDate")},
          {QStringLiteral("备　　注："), QStringLiteral("fNotes")}},
         {}, QStringLiteral("进入工序计划"), false, {}},
        &mps_, this);
    // Editors are placed two to a row in this order. Fields given a grid width also become
    // columns; sRole takes its name from the departments list by fRoleID.
    sections->declare({
        FieldDecl(QStringLiteral("fDefID")).lookup(QStringLiteral("定　　义："), sections->definitionSpec()),
        FieldDecl(QStringLiteral("fName"), QStringLiteral("工段名称")).line(QStringLiteral("工段名称：")).grid(120),
        FieldDecl(QStringLiteral("fSeqNo"), QStringLiteral("顺序号")).line(QStringLiteral("顺 序 号：")).grid(60),
        FieldDecl(QStringLiteral("fRoleID")).lookup(QStringLiteral("角　　色："), sections->departments()->lookupSpec()),
        FieldDecl(QStringLiteral("sRole"), QStringLiteral("角色"))
            .shows(QStringLiteral("fRoleID"), sections->departments(), QStringLiteral("fName")).grid(110),
        FieldDecl(QStringLiteral("fBeginDate"), QStringLiteral("开始日期")).format(ymd).date(QStringLiteral("开始日期：")).grid(90),
        FieldDecl(QStringLiteral("fEndDate"), QStringLiteral("完工日期")).format(ymd).date(QStringLiteral("完工日期：")).grid(90),
        FieldDecl(QStringLiteral("fNotes")).size(50).line(QStringLiteral("备　　注：")),
    });

    // Process definitions are those of tDefProcess whose fSecID equals the current section's
    // fDefID. Picking one also copies fWCID. The panel has both arrows.
    auto* processes = new LevelPanel(
        {QStringLiteral("工序计划编制"), QStringLiteral("tProcess"), QStringLiteral("fSecID"),
         QStringLiteral("Select * from tProcess where fSecID=:fID Order by fSeqNo"), QStringLiteral("tDefProcess"),
         QStringLiteral("fSecID"), {QStringLiteral("fWCID")},
         {{QStringLiteral("工段名称："), QStringLiteral("fName")}, {QStringLiteral("开始日期："), QStringLiteral("fBeginDate")},
          {QStringLiteral("完工日期："), QStringLiteral("fEndDate")}},
         QStringLiteral("进入工段计划"), QStringLiteral("进入流水计划"), false, {}},
        &sections->rows(), this);
    // Neither list allows clearing; the work center is cleared with the separate button instead.
    ui::LookupSpec centers{&centers_, QStringLiteral("fID"), QStringLiteral("fName"),
                           {{QStringLiteral("fName"), QStringLiteral("工作中心"), 140}}, false, {}};
    ui::LookupSpec parts{&parts_, QStringLiteral("fID"), QStringLiteral("fCode"),
                         {{QStringLiteral("fCode"), QStringLiteral("编码"), 90},
                          {QStringLiteral("fName"), QStringLiteral("产品名称"), 130},
                          {QStringLiteral("fColor"), QStringLiteral("色别"), 60},
                          {QStringLiteral("fQty"), QStringLiteral("总用量"), 70}}, false, {}};
    processes->declare({
        FieldDecl(QStringLiteral("fDefID")).lookup(QStringLiteral("定　　义："), processes->definitionSpec()),
        FieldDecl(QStringLiteral("fName"), QStringLiteral("工序名称")).line(QStringLiteral("工序名称：")).grid(110),
        FieldDecl(QStringLiteral("fSeqNo"), QStringLiteral("顺序号")).line(QStringLiteral("顺 序 号：")).grid(55),
        FieldDecl(QStringLiteral("fRoleID")).lookup(QStringLiteral("角　　色："), processes->departments()->lookupSpec()),
        FieldDecl(QStringLiteral("fWCID")).lookup(QStringLiteral("工作中心："), centers),
        FieldDecl(QStringLiteral("fProdID"))
            .lookup(QStringLiteral("产品代码："), parts)
            .onChange([this](RecordSet& rs) {
                // the part's total per unit, for the whole order
                const QVariant id = rs.value(QStringLiteral("fProdID"));
                // Example: a part with fQty 1.25 and orderQty_ 3 gives 3.75. std::round rounds the
                // result to two decimals, with halves away from zero. A null id, or one not found
                // in parts_, leaves fQty as it is.
                if (!id.isNull() && parts_.locate(QStringLiteral("fID"), {id}))
                    rs.setValue(QStringLiteral("fQty"),
                                std::round(parts_.number(QStringLiteral("fQty")) * orderQty_ * 100) / 100);
            }),
        FieldDecl(QStringLiteral("sProdCode"), QStringLiteral("产品代码"))
            .shows(QStringLiteral("fProdID"), &parts_, QStringLiteral("fCode")).grid(90),
        FieldDecl(QStringLiteral("sProdName"), QStringLiteral("产品名称"))
            .shows(QStringLiteral("fProdID"), &parts_, QStringLiteral("fName")).line(QStringLiteral("产品名称：")).grid(120),
        FieldDecl(QStringLiteral("fQty"), QStringLiteral("生产数量")).format(QStringLiteral("0.00"))
            .line(QStringLiteral("生产数量：")).grid(70),
        FieldDecl(QStringLiteral("fUnit")).size(10).lookup(QStringLiteral("单　　位："), Lookup::Units),
        FieldDecl(QStringLiteral("sRole"), QStringLiteral("角色"))
            .shows(QStringLiteral("fRoleID"), processes->departments(), QStringLiteral("fName")).grid(100),
        FieldDecl(QStringLiteral("sWC"), QStringLiteral("工作中心"))
            .shows(QStringLiteral("fWCID"), &centers_, QStringLiteral("fName")).grid(90),
        FieldDecl(QStringLiteral("fBeginDate"), QStringLiteral("开始日期")).format(ymd).date(QStringLiteral("开始日期：")).grid(85),
        FieldDecl(QStringLiteral("fEndDate"), QStringLiteral("完工日期")).format(ymd).date(QStringLiteral("完工日期：")).grid(85),
        FieldDecl(QStringLiteral("fNotes")).size(200).line(QStringLiteral("备　　注：")),
    });
    processes->gridLookup(QStringLiteral("sProdCode"), QStringLiteral("fProdID"), parts);
    processes->gridLookup(QStringLiteral("sWC"), QStringLiteral("fWCID"), centers);
    // The work center is cleared through a button beside its editor, because its lookup does not
    // allow clearing.
    clear_ = new QPushButton(QStringLiteral("清除"), processes);
    connect(clear_, &QPushButton::clicked, this, [this] { clearWorkCenter(); });
    processes->addBeside(QStringLiteral("fWCID"), clear_);
    auto* capacity = new QPushButton(QStringLiteral("能力分析[&C]"), processes);
    capacity->setObjectName(QStringLiteral("btnCapacity"));
    connect(capacity, &QPushButton::clicked, this, [this] { capacityAnalysis(); });
    // addBelow puts the button under the last editor row.
    processes->addBelow(capacity);
    // A new process starts with its section's dates. Cells reuse this function with the process
    // row as parent, so a new cell starts inside its process's dates and passes the
    // insideParentDates check.
    processes->defaults = [](RecordSet& row, RecordSet& section) {
        row.setValue(QStringLiteral("fBeginDate"), section.value(QStringLiteral("fBeginDate")));
        row.setValue(QStringLiteral("fEndDate"), section.value(QStringLiteral("fEndDate")));
    };
    // This runs after the process rows are written, so the stored procedure sees them. Because it
    // runs inside the transaction, a failure here also fails the save.
    processes->afterWrite = [this] { widenSection(); };
    // widenSection applied the section's change inside the processes' transaction. The section's
    // cache is committed here only once that transaction has committed, or dropped below if the
    // save failed.
    processes->afterCommit = [sections] { sections->rows().commitUpdates(); };
    processes->afterFailure = [sections] { sections->rows().cancelUpdates(); };

    // Cell definitions come from tDefCell filtered by the current process's fDefID, and picking
    // one also copies fCost. Cells have only an up arrow and must lie within their process's
    // dates.
    auto* cells = new LevelPanel(
        {QStringLiteral("流水计划编制"), QStringLiteral("tCell"), QStringLiteral("fProID"),
         QStringLiteral("Select * from tCell where fProID=:fID Order by fSeqNo"), QStringLiteral("tDefCell"),
         QStringLiteral("fProID"), {QStringLiteral("fCost")},
         {{QStringLiteral("工序名称："), QStringLiteral("fName")}, {QStringLiteral("产品代码："), QStringLiteral("sProdCode")},
          {QStringLiteral("产品名称："), QStringLiteral("sProdName")}, {QStringLiteral("生产数量："), QStringLiteral("fQty")},
          {QStringLiteral("开始日期："), QStringLiteral("fBeginDate")}, {QStringLiteral("完工日期："), QStringLiteral("fEndDate")}},
         QStringLiteral("进入工序计划"), {}, true, QStringLiteral("该流水的起止日期必须在它所属的工序的起止日期内！")},
        &processes->rows(), this);
    cells->declare({
        FieldDecl(QStringLiteral("fDefID")).lookup(QStringLiteral("定　　义："), cells->definitionSpec()),
        FieldDecl(QStringLiteral("fName"), QStringLiteral("流水名称")).line(QStringLiteral("流水名称：")).grid(130),
        FieldDecl(QStringLiteral("fSeqNo"), QStringLiteral("顺序号")).line(QStringLiteral("顺 序 号：")).grid(60),
        FieldDecl(QStringLiteral("fRoleID")).lookup(QStringLiteral("角　　色："), cells->departments()->lookupSpec()),
        FieldDecl(QStringLiteral("fCost"), QStringLiteral("生产成本")).format(QStringLiteral("0.00"))
            .line(QStringLiteral("生产成本：")).grid(80),
        FieldDecl(QStringLiteral("fBeginDate")).format(ymd).date(QStringLiteral("开始日期：")),
        FieldDecl(QStringLiteral("fEndDate")).format(ymd).date(QStringLiteral("完工日期：")),
        FieldDecl(QStringLiteral("fNotes"), QStringLiteral("备注")).size(200).line(QStringLiteral("备　　注：")).grid(160),
    });
    cells->defaults = processes->defaults;

    // Cells have no sRole column, so only the first two levels get this lookup.
    for (LevelPanel* l : {sections, processes})
        l->gridLookup(QStringLiteral("sRole"), QStringLiteral("fRoleID"), l->departments()->lookupSpec());
    levels_[0] = sections;
    levels_[1] = processes;
    levels_[2] = cells;
    // Page index equals level index, so an arrow's step of -1 or +1 moves to the neighbouring
    // level. Each save rebuilds the tree.
    for (LevelPanel* l : levels_) {
        pages_->addWidget(l);
        connect(l, &LevelPanel::editingChanged, this, [this] { updateActions(); });
        connect(l, &LevelPanel::saved, this, [this] { buildTree(false); });
        connect(l, &LevelPanel::arrow, this, [this](int step) { showPage(pages_->currentIndex() + step); });
    }
}

// ----------------------------------------------------------------------------------------
// processes

// A section is widened to cover its processes, never narrowed.
void TfrmTreeMPS::widenSection() {
    RecordSet& section = levels_[0]->rows();
    // pGetBEDate returns, through its out parameters, the dates for the section's fID.
    ProcCall sp(account(), QStringLiteral("pGetBEDate"));
    sp.param(QStringLiteral("@RETURN_VALUE"), QMetaType::Int, ProcCall::ReturnValue);
    sp.param(QStringLiteral("@SectionID"), QMetaType::Int, ProcCall::In, section.value(QStringLiteral("fID")));
    sp.param(QStringLiteral("@BeginDate"), QMetaType::QDate, ProcCall::Out);
    sp.param(QStringLiteral("@EndDate"), QMetaType::QDate, ProcCall::Out);
    sp.exec();
    const QDate zero(1899, 12, 30);
    // A missing date becomes day zero, as in the panels' own date checks.
    auto day = [&](const QVariant& v) { return v.toDate().isValid() ? v.toDate() : zero; };
    const QDate begin = day(sp.value(QStringLiteral("@BeginDate"))), end = day(sp.value(QStringLiteral("@EndDate")));
    // The post runs the sections panel's check, whose Abort fails the whole processes save.
    section.edit();
    if (begin < day(section.value(QStringLiteral("fBeginDate")))) section.setValue(QStringLiteral("fBeginDate"), begin);
    if (end > day(section.value(QStringLiteral("fEndDate")))) section.setValue(QStringLiteral("fEndDate"), end);
    section.post();
    // The change reaches the database in the current transaction but stays in the section's cache
    // until afterCommit.
    section.applyUpdates();
}

void TfrmTreeMPS::clearWorkCenter() {
    LevelPanel* p = levels_[1];
    // Does nothing unless the processes level is being edited and has a row. The current row is
    // put into edit first if it is not already.
    if (!p->isEditing() || p->rows().isEmpty()) return;
    ui::guarded(this, [p] {
        if (!p->rows().isEditing()) p->rows().edit();
        p->rows().setValue(QStringLiteral("fWCID"), QVariant());
    });
}

void TfrmTreeMPS::capacityAnalysis() {
    RecordSet& process = levels_[1]->rows();
    // The analysis needs a work center, so it is refused while fWCID is null.
    if (process.isEmpty() || process.isNull(QStringLiteral("fWCID"))) {
        msg::error(this, QStringLiteral("请先指定工作中心！"));
        return;
    }
    // what the capacity analysis takes when it opens
    wcId_ = process.value(QStringLiteral("fWCID")).toInt();
    wcBegin_ = process.value(QStringLiteral("fBeginDate")).toDate();
    wcEnd_ = process.value(QStringLiteral("fEndDate")).toDate();
    // the analysis is in a library above this one: found by its class name
    const QString cls = QStringLiteral("TfrmResCapAnalyse");
    const WindowFactory* factory = windowClassFactory(cls);
    // Does nothing when no class with that name was registered.
    if (!factory) return;
    QWidget* w = openWindow(cls, [&] { return (*factory)(this, moduleId(), QStringLiteral("mpsResCapAnalyse")); });
    // The call is made by slot name, with the work center and the process's begin and end dates.
    if (w) QMetaObject::invokeMethod(w, "analyse", Q_ARG(int, wcId_), Q_ARG(QDate, wcBegin_), Q_ARG(QDate, wcEnd_));
}

}  // namespace tessor::client
