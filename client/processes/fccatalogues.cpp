/*
 * Maintains four catalogues, each a window over one table through QBaseInfo: production sections
 * (tDefSection), their processes (tDefProcess), the cells of a process (tDefCell) and control
 * documents (tFMList). Each constructor sets the SQL and update table, opens its lookup record
 * sets, declares the fields, finds the fName editor and calls FormCreate last. The process and
 * cell windows filter QBaseInfo by a key taken from a list beside it, fill that key on insert and
 * enable acNew only while such a key exists. The managing department is chosen everywhere through
 * the tree drop-down built by openDepartmentList and departmentTreeCombo.
 */
#include "client/processes/fccatalogues.h"

#include <QLineEdit>
#include <QVBoxLayout>

#include "client/frameworks/fielddecl.h"
#include "client/masterdata/pickers/treecombo.h"
#include "client/session/tdmclient.h"
#include "widgets/datagrid.h"
#include "widgets/dataguard.h"
#include "widgets/datatree.h"

namespace tessor::client {

using data::FieldType;
using data::RecordSet;

namespace {

// Every record set in this file runs on the session's one account connection.
Connection* account() { return &TdmClient::instance()->account(); }

// Selecting all after focusing lets the user type a new name straight over the old text.
void focusEdit(QLineEdit* edit) {
    edit->setFocus();
    edit->selectAll();
}

// A plain list of (fID, fName) for a drop-down.
ui::LookupSpec nameList(RecordSet* list) {
    // Only the list and the shown field are set; every other setting keeps its LookupSpec default.
    ui::LookupSpec lookup;
    lookup.list = list;
    lookup.displayField = QStringLiteral("fName");
    return lookup;
}

// Field names are read as Latin-1 and labels as UTF-8, so the Chinese captions survive; an omitted
// label passes an empty string.
FieldDecl f(const char* name, const char* label = "") {
    return FieldDecl(QString::fromLatin1(name), QString::fromUtf8(label));
}

}  // namespace

void openDepartmentList(RecordSet& departments) {
    // The shown name joins code and name with an underscore; coalesce keeps a department without a
    // name visible, e.g. code "01" with a null name gives "01_" rather than null, since
    // concatenating null in SQL yields null.
    departments.setSql(QStringLiteral("select fID, fParentID, fCode, fCode || '_' || coalesce(fName, '') as fName "
                                      "from tDepartment order by fCode"));
    // The set is opened here, so callers must give it a connection first; each constructor below
    // does so in its initialiser list.
    departments.open();
}

TreeCombo* departmentTreeCombo(RecordSet* departments) {
    ui::LookupSpec lookup = nameList(departments);
    // One column 180 wide shows the combined "code_name"; allowClear lets the managing department
    // be left empty.
    lookup.columns = {{QStringLiteral("fName"), QStringLiteral("部门"), 180}};
    lookup.allowClear = true;
    // fParentID turns the flat department list into a tree, each row under its parent.
    return new TreeCombo(lookup, QStringLiteral("fParentID"));
}

// ----------------------------------------------------------------------------------------

TfrmFCSection::TfrmFCSection(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmBaseInfoBase(owner, actionName, moduleId), QDept(account()) {
    setWindowTitle(QStringLiteral("生产工段维护"));
    // The departments are read before the combo is built over them below.
    ui::guarded(this, [this] { openDepartmentList(QDept); });
    QBaseInfo.setSql(QStringLiteral("Select * from tDefSection order by fID"));
    QBaseInfo.setUpdateTable(QStringLiteral("tDefSection"));
    // The combo is created before declare because the fRoleID field takes it as its editor.
    cbDept = departmentTreeCombo(&QDept);
    // fID is filled by the database and only shown; fRoleID stores the id chosen in cbDept; fMPSID
    // stays in the record but is not shown.
    grid = declare({f("fID", "序号").type(FieldType::Integer).dbMaintained().readOnly().grid(50),
                    f("fName", "工段名称").size(50).line(QStringLiteral("工段名称：")).grid(160).find(160),
                    f("fRoleID").type(FieldType::Integer).editor(QStringLiteral("管理部门："), cbDept),
                    f("fNotes").size(200).memo(QStringLiteral("备    注：")),
                    f("fMPSID").hidden()});
    // Looked up by field name, so it must come after declare, which creates the editor.
    edName = fieldEditor<QLineEdit>(this, QStringLiteral("fName"));
    resize(640, 400);
    // Called only once every field, widget and size is in place.
    FormCreate();
}

// A new section starts with the cursor in its name.
void TfrmFCSection::QBaseInfoAfterInsert() { focusEdit(edName); }

// ----------------------------------------------------------------------------------------

TfrmFCProcess::TfrmFCProcess(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmBaseInfoBase(owner, actionName, moduleId), QSection(account()), QSections(account()), QDept(account()),
      QWorkCenter(account()) {
    setWindowTitle(QStringLiteral("生产工序维护"));
    // QSection and QSections read the same rows but are separate sets: QSection's current row
    // chooses the processes, while QSections only fills the 隶属工段 drop-down, so moving one does not
    // move the other.
    QSection.setSql(QStringLiteral("select fId,fName from tDefSection order by fID"));
    QSections.setSql(QStringLiteral("select fID,fName from tDefSection order by fID"));
    QWorkCenter.setSql(QStringLiteral("select fID,fName from tWorkCenter order by fID"));
    // All lookup lists are opened before QBaseInfo is attached below, so names and drop-downs have
    // data when the first processes arrive.
    ui::guarded(this, [this] {
        openDepartmentList(QDept);
        QSections.open();
        QWorkCenter.open();
        QSection.open();
    });

    // :fID is not set here; it comes from QSection's current fID once setMaster and attach run.
    QBaseInfo.setSql(QStringLiteral("Select * from tDefProcess Where fSecID=:fID order by fID"));
    QBaseInfo.setUpdateTable(QStringLiteral("tDefProcess"));
    cbDept = departmentTreeCombo(&QDept);
    // sRole and sWC are not stored: each shows the fName of the QDept or QWorkCenter row whose fID
    // equals fRoleID or fWCID, and the list grid shows them in place of the ids.
    grid = declare({f("fID").key(),
                    f("fName", "工序名称").size(50).line(QStringLiteral("工序名称：")).grid(140).find(140),
                    f("fSecID").type(FieldType::Integer).lookup(QStringLiteral("隶属工段："), nameList(&QSections)),
                    f("fRoleID").type(FieldType::Integer).editor(QStringLiteral("管理部门："), cbDept),
                    f("fWCID").type(FieldType::Integer).lookup(QStringLiteral("工作中心："), nameList(&QWorkCenter)),
                    f("fNotes").size(200).memo(QStringLiteral("备　　注：")),
                    f("sRole", "管理部门").shows(QStringLiteral("fRoleID"), &QDept, QStringLiteral("fName")).grid(130),
                    f("sWC", "工作中心").shows(QStringLiteral("fWCID"), &QWorkCenter, QStringLiteral("fName")).grid(100)},
                   {}, false);

    // The section list goes into the list panel ahead of the process grid added by addListGrid; it
    // is read-only with whole-row selection and serves only to choose a section.
    sectionGrid = new ui::DataGrid(&QSection, listPanel());
    sectionGrid->setObjectName(QStringLiteral("sectionGrid"));
    sectionGrid->setColumns({{QStringLiteral("fID"), QStringLiteral("编号"), 50},
                             {QStringLiteral("fName"), QStringLiteral("工段名称"), 140}});
    sectionGrid->setReadOnly(true);
    sectionGrid->setRowSelect(true);
    listLayout()->addWidget(sectionGrid);
    disableWhileEditing(sectionGrid);
    grid = addListGrid({{QStringLiteral("fName"), QStringLiteral("工序名称"), 140},
                        {QStringLiteral("sRole"), QStringLiteral("管理部门"), 130},
                        {QStringLiteral("sWC"), QStringLiteral("工作中心"), 100}});
    edName = fieldEditor<QLineEdit>(this, QStringLiteral("fName"));

    // the processes follow the chosen section: :fID is bound from its fID
    QBaseInfo.setMaster(&QSection);
    // Attaching after setMaster binds :fID from the section that is current at that moment.
    ui::guarded(this, [this] { QBaseInfo.attach(); });
    setPanelStretch(3, 2);
    resize(860, 460);
    FormCreate();
}

void TfrmFCProcess::dsBaseInfoStateChange() {
    // The base handling runs first; acNew's state is then set again from the rule below.
    TfrmBaseInfoBase::dsBaseInfoStateChange();
    // a process belongs to a section: none to add without one
    core()->enable(acNew, !isEditing() && QBaseInfo.isActive() && QSection.isActive() && QSection.currentIndex() >= 0);
}

void TfrmFCProcess::QBaseInfoAfterInsert() {
    // With no current section, fSecID is left as the insert set it.
    if (QSection.currentIndex() >= 0) QBaseInfo.setValue(QStringLiteral("fSecID"), QSection.value(QStringLiteral("fID")));
    focusEdit(edName);
}

// ----------------------------------------------------------------------------------------

TfrmFCCell::TfrmFCCell(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmBaseInfoBase(owner, actionName, moduleId), QTree(account()), QProcesses(account()), QDept(account()) {
    // In QTree the S and P prefixes keep a section and a process with the same fID apart; for
    // section 3 with processes 7 and 9 the rows are S3, P7 and P9 (both with parent S3), since
    // ordering by fSecID and then fProID with nulls first puts the section before its processes.
    // The inner join drops processes whose section does not exist.
    setWindowTitle(QStringLiteral("生产流水维护"));
    // sections, each followed by its processes; a section without processes is a node too
    QTree.setSql(QStringLiteral(
        "select 'S' || a.fID as sID, null::text as sParentID, a.fID as fSecID, null::integer as fProID, a.fName "
        "  from tDefSection a "
        "union all "
        "select 'P' || b.fID, 'S' || b.fSecID, b.fSecID, b.fID, b.fName "
        "  from tDefProcess b join tDefSection a on a.fID = b.fSecID "
        "order by 3, 4 nulls first"));
    // QProcesses lists every process for the 隶属工序 drop-down, whatever node the tree shows.
    QProcesses.setSql(QStringLiteral("select fID,fName from tDefProcess order by fID"));
    // The lookups and the tree are read here, but no node is chosen until the end of the
    // constructor.
    ui::guarded(this, [this] {
        openDepartmentList(QDept);
        QProcesses.open();
        QTree.open();
    });

    QBaseInfo.setSql(QStringLiteral("Select * from tDefCell where fProID=:ProcessID order by fID"));
    QBaseInfo.setUpdateTable(QStringLiteral("tDefCell"));
    // The parameter is 0 until chooseNode sets it, so an open before that reads only cells whose
    // fProID is 0.
    QBaseInfo.setParam(QStringLiteral("ProcessID"), 0);
    cbDept = departmentTreeCombo(&QDept);
    declare({f("fID").key(),
             f("fName", "流水名称").size(50).line(QStringLiteral("流水名称：")).grid(140).find(140),
             f("fProID").type(FieldType::Integer).lookup(QStringLiteral("隶属工序："), nameList(&QProcesses)),
             f("fRoleID").type(FieldType::Integer).editor(QStringLiteral("管理部门："), cbDept),
             f("fCost", "流水成本").type(FieldType::Decimal).format(QStringLiteral("0.00")).minimum(0)
                 .line(QStringLiteral("流水成本：")),
             f("fNotes").size(200).memo(QStringLiteral("备    注：")),
             f("sRole", "管理部门").shows(QStringLiteral("fRoleID"), &QDept, QStringLiteral("fName")).grid(130)},
            {}, false);

    // sID and sParentID link the rows into the section/process tree.
    tree = new ui::DataTree(&QTree, QStringLiteral("sID"), QStringLiteral("sParentID"), listPanel());
    tree->setObjectName(QStringLiteral("tree"));
    tree->setColumns({{QStringLiteral("fName"), QStringLiteral("工段_工序"), 160}});
    tree->expandAll();
    listLayout()->addWidget(tree);
    disableWhileEditing(tree);
    grid = addListGrid({{QStringLiteral("fName"), QStringLiteral("流水名称"), 140},
                        {QStringLiteral("sRole"), QStringLiteral("管理部门"), 130}});
    edName = fieldEditor<QLineEdit>(this, QStringLiteral("fName"));
    // Each move in the tree chooses the process again and rereads the cells if it changed.
    connect(&QTree, &RecordSet::currentChanged, this, [this] { chooseNode(); });

    setPanelStretch(3, 2);
    resize(860, 460);
    // chooseNode is also called directly, so the cells and acNew are set even when the tree has no
    // current row.
    ui::guarded(this, [this] {
        QBaseInfo.open();
        if (QTree.isActive()) QTree.first();
        chooseNode();
    });
    FormCreate();
}

void TfrmFCCell::chooseNode() {
    // 0 means no process; it stays 0 when the tree is closed or has no current row.
    int process = 0;
    if (QTree.isActive() && QTree.currentIndex() >= 0) {
        if (!QTree.isNull(QStringLiteral("fProID"))) {
            process = QTree.value(QStringLiteral("fProID")).toInt();
        } else {
            // a section: its first process, which the order puts right after it
            const int next = QTree.currentIndex() + 1;
            const int sec = QTree.fieldIndex(QStringLiteral("fSecID"));
            const int pro = QTree.fieldIndex(QStringLiteral("fProID"));
            // Both tests are needed: the equal fSecID shows that the next row belongs to this
            // section, the non-null fProID that it is a process row.
            if (next < QTree.recordCount() && QTree.valueAt(next, sec) == QTree.value(sec) &&
                !QTree.valueAt(next, pro).isNull())
                process = QTree.valueAt(next, pro).toInt();
        }
    }
    // Skips rereading when the node maps to the process already shown; the isActive test lets the
    // first call open the cells even for process 0.
    if (process == processId_ && QBaseInfo.isActive()) return;
    processId_ = process;
    // The parameter is set before the requery or open that reads it.
    QBaseInfo.setParam(QStringLiteral("ProcessID"), process);
    ui::guarded(this, [this] {
        if (QBaseInfo.isActive())
            QBaseInfo.requery();
        else
            QBaseInfo.open();
    });
    // acNew depends on processId_, so its state is set again here.
    dsBaseInfoStateChange();
}

void TfrmFCCell::refreshTree() {
    // The tree is not reread while a record is being edited.
    if (isEditing()) return;
    // The current sID is kept so that the same node can be found again after the requery; without
    // a current row the tree goes to its first node.
    const QVariant key = QTree.currentIndex() >= 0 ? QTree.value(QStringLiteral("sID")) : QVariant();
    ui::guarded(this, [&] {
        QProcesses.requery();
        QTree.requery();
        // E.g. a node "P7" whose process was deleted is no longer found, so the first node becomes
        // current.
        if (key.isNull() || !QTree.locate(QStringLiteral("sID"), {key})) QTree.first();
    });
    // -1 differs from the 0 that chooseNode gives for no process, so its early return does not
    // fire and the cells are read again after the tree changed.
    processId_ = -1;  // read the cells again
    chooseNode();
}

void TfrmFCCell::dsBaseInfoStateChange() {
    // The base handling comes first; acNew is then enabled only with a process chosen and no
    // record being edited.
    TfrmBaseInfoBase::dsBaseInfoStateChange();
    // a cell belongs to a process: none to add without one
    core()->enable(acNew, !isEditing() && QBaseInfo.isActive() && processId_ > 0);
}

void TfrmFCCell::QBaseInfoAfterInsert() {
    // The new cell takes the chosen process; with processId_ at 0, fProID is left as the insert
    // set it.
    if (processId_ > 0) QBaseInfo.setValue(QStringLiteral("fProID"), processId_);
    focusEdit(edName);
}

// ----------------------------------------------------------------------------------------

TfrmFCFMList::TfrmFCFMList(QWidget* owner, const QString& actionName, int moduleId)
    : TfrmBaseInfoBase(owner, actionName, moduleId) {
    setWindowTitle(QStringLiteral("生产控制单"));
    QBaseInfo.setSql(QStringLiteral("Select * from tFMList order by fID"));
    QBaseInfo.setUpdateTable(QStringLiteral("tFMList"));
    // fID is filled by the database; fType is stored as the text "0" (生产控制单) or "1" (物料控制单) picked
    // in the combo.
    grid = declare({f("fID", "序号").type(FieldType::Integer).dbMaintained().readOnly().grid(50),
                    f("fType").combo(QStringLiteral("类　　型："), {{QStringLiteral("生产控制单"), QStringLiteral("0")},
                                                                  {QStringLiteral("物料控制单"), QStringLiteral("1")}}),
                    f("fName", "名称").size(12).line(QStringLiteral("引用名称：")).grid(140).find(140),
                    f("fTableName").size(50).line(QStringLiteral("引用描述：")),
                    f("fTable").size(50).line(QStringLiteral("引用表名：")),
                    f("fForm").size(50).line(QStringLiteral("执行单元：")),
                    f("fTag").size(50).line(QStringLiteral("Tag属性：")),
                    f("fNotes").size(50).line(QStringLiteral("备    注："))});
    edName = fieldEditor<QLineEdit>(this, QStringLiteral("fName"));
    resize(640, 420);
    FormCreate();
}

void TfrmFCFMList::QBaseInfoAfterInsert() {
    // Every new document starts as type "0", 生产控制单.
    QBaseInfo.setValue(QStringLiteral("fType"), QStringLiteral("0"));
    focusEdit(edName);
}

}  // namespace tessor::client
