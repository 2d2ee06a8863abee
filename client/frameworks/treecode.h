#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <QLineEdit>

class QAction;
class QWidget;

namespace tessor::ui {
class DataTree;
}

namespace tessor::client {

class TfrmInfoBase;

// The tree-coded catalogue (departments, areas, product types) on top of a TfrmInfoBase
// whose table has fID, fParentID (0 at the top), fParentCode, fCode and fName:
//   - a tree list of the rows (key fID, parent fParentID; code and name), disabled while
//     editing; the focused node's parent ID and code and its own ID and code are
//     remembered whenever it changes outside editing;
//   - "增加基类", "增加同级类", "增加子类" (acParent, acSelf, acChild), enabled with acNew,
//     append a top-level node, a sibling or a child with fParentID, fParentCode and the
//     code's start ("<parent code>-") filled in, the caret at the end of the code edit;
//   - the code's validation: a child's code must extend its parent's ("子类的代码必须继承
//     父类的代码"), then it must be unique (IsUnique with "Code", else the catalogue's
//     duplicate message in a plain box and a silent stop);
//   - a node with children cannot be deleted ("请先删除子类").
// The form declares its uniqueness SQL with the parameter :Code; this object owns the
// validation of the code field (declare no other). Create it in the form's constructor
// after QBaseInfo's fields, before FormCreate().
class TreeCodeBehaviour : public QObject {
    Q_OBJECT

public:
    struct Options {
        QString duplicateText;  // e.g. "部门编码重复，请重新输入"
        QString codeCaption = QStringLiteral("编码");
        QString nameCaption = QStringLiteral("名称");
        QString codeField = QStringLiteral("fCode");
        QString nameField = QStringLiteral("fName");
    };

    TreeCodeBehaviour(TfrmInfoBase* form, const Options& options);

    ui::DataTree* tree() const { return tree_; }
    // The three buttons in a row, to be placed above the edit panel.
    QWidget* buttons() const { return buttons_; }
    // The edit of the code, where the caret is put after the code's start.
    void setCodeEdit(QLineEdit* edit) { codeEdit_ = edit; }

    QAction* acParent;  // "增加基类"
    QAction* acSelf;    // "增加同级类"
    QAction* acChild;   // "增加子类"

    // The focused node as remembered.
    QVariant parentId() const { return parentId_; }
    QString parentCode() const { return parentCode_; }
    QVariant nodeId() const { return nodeId_; }
    QString nodeCode() const { return nodeCode_; }

    void addParent();
    void addSibling();
    void addChild();

    // Refusal of a code under its parent's code (throws data::DataError).
    static void checkCode(const QString& code, const QString& parentCode);

private:
    void remember();
    void append(const QVariant& parentId, const QString& parentCode, bool withCode);

    QPointer<TfrmInfoBase> form_;
    Options options_;
    ui::DataTree* tree_;
    QWidget* buttons_;
    QPointer<QLineEdit> codeEdit_;
    QVariant parentId_ = 0;
    QString parentCode_;
    QVariant nodeId_ = 0;
    QString nodeCode_;
};

}  // namespace tessor::client
