/*
 * Checks a proposed component against the line batch and then against the database. At the first
 * refusal it shows the message and throws data::Abort, so no later check runs.
 */
#include "client/masterdata/bom/bomcheck.h"

#include "database/proccall.h"
#include "dataset/recordset.h"
#include "widgets/msgbox.h"

namespace tessor::client {

using data::RecordSet;

void checkBomComponent(QWidget* parent, Connection& connection, const RecordSet& lines, int assembly, int part) {
    auto refuse = [parent](const QString& text) {
        msg::error(parent, text);
        throw data::Abort{};
    };
    if (part == assembly) refuse(QStringLiteral("不能与父件相同！"));
    const int partField = lines.fieldIndex(QStringLiteral("fPartID"));
    // The current row is skipped because it is the line being edited.
    for (int r = 0; r < lines.recordCount(); ++r)
        if (r != lines.currentIndex() && lines.valueAt(r, partField).toInt() == part)
            refuse(QStringLiteral("当前子件已经存在！"));
    ProcCall sp(connection, QStringLiteral("pBomPartChedk"));
    sp.param(QStringLiteral("@RETURN_VALUE"), QMetaType::Int, ProcCall::ReturnValue);
    sp.param(QStringLiteral("@ParentID"), QMetaType::Int, ProcCall::In, assembly);
    sp.param(QStringLiteral("@PartID"), QMetaType::Int, ProcCall::In, part);
    sp.exec();
    // The procedure's return code picks the refusal: 1 gives the duplicate message, 2 the ancestor
    // message, and any other value passes.
    int result = sp.returnValue().toInt();
    // the edited line itself holds this component in the database (changed away and back)
    if (result == 1 && lines.state() == RecordSet::Edit && lines.oldValue(QStringLiteral("fPartID")).toInt() == part)
        result = 0;
    if (result == 1) refuse(QStringLiteral("当前子件已经存在！"));
    if (result == 2) refuse(QStringLiteral("选择的子件是当前产品的父类！"));
}

}  // namespace tessor::client
