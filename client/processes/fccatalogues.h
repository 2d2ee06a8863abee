#pragma once

#include "client/frameworks/tfrminfobase.h"

class QLineEdit;

namespace tessor::ui {
class DataGrid;
class DataTree;
class LookupCombo;
}  // namespace tessor::ui

namespace tessor::client {

class TreeCombo;

// The departments as the process catalogues offer them: fID, fParentID, fCode and
// fName as "code_name", for a drop-down tree that chooses the managing department.
void openDepartmentList(data::RecordSet& departments);
TreeCombo* departmentTreeCombo(data::RecordSet* departments);

// "生产工段维护": the section definitions the plans copy their sections from.
class TfrmFCSection : public TfrmBaseInfoBase {
    Q_OBJECT
public:
    TfrmFCSection(QWidget* owner, const QString& actionName = {}, int moduleId = 0);

    data::RecordSet QDept;
    ui::DataGrid* grid;
    QLineEdit* edName;
    TreeCombo* cbDept;

protected:
    void QBaseInfoAfterInsert() override;
};

// "生产工序维护": the process definitions of the section chosen in the list beside them.
class TfrmFCProcess : public TfrmBaseInfoBase {
    Q_OBJECT
public:
    TfrmFCProcess(QWidget* owner, const QString& actionName = {}, int moduleId = 0);

    data::RecordSet QSection;   // the list beside; its fID chooses the processes
    data::RecordSet QSections;  // what "隶属工段" offers
    data::RecordSet QDept;
    data::RecordSet QWorkCenter;
    ui::DataGrid* sectionGrid;
    ui::DataGrid* grid;
    QLineEdit* edName;
    TreeCombo* cbDept;

protected:
    void QBaseInfoAfterInsert() override;
    void dsBaseInfoStateChange() override;
};

// "生产流水维护": the cell definitions of the process chosen in a tree of sections and
// their processes; a section chooses its first process, a section without any none.
class TfrmFCCell : public TfrmBaseInfoBase {
    Q_OBJECT
public:
    TfrmFCCell(QWidget* owner, const QString& actionName = {}, int moduleId = 0);

    data::RecordSet QTree;       // sID, sParentID, fSecID, fProID (null on a section), fName
    data::RecordSet QProcesses;  // what "隶属工序" offers
    data::RecordSet QDept;
    ui::DataTree* tree;
    ui::DataGrid* grid;
    QLineEdit* edName;
    TreeCombo* cbDept;

    // The process whose cells are shown; 0 when none.
    int processId() const { return processId_; }
    // Reads the sections and processes again, keeping the chosen node where it still is.
    void refreshTree();

protected:
    void QBaseInfoAfterInsert() override;
    void dsBaseInfoStateChange() override;

private:
    void chooseNode();

    int processId_ = 0;
};

// "生产控制单": the list of control documents.
class TfrmFCFMList : public TfrmBaseInfoBase {
    Q_OBJECT
public:
    TfrmFCFMList(QWidget* owner, const QString& actionName = {}, int moduleId = 0);

    ui::DataGrid* grid;
    QLineEdit* edName;

protected:
    void QBaseInfoAfterInsert() override;
};

}  // namespace tessor::client
