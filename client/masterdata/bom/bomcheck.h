#pragma once

class QWidget;

namespace tessor {
class Connection;
}
namespace tessor::data {
class RecordSet;
}

namespace tessor::client {

// Refuses `part` as a component of `assembly` in the line being edited of `lines` (a
// batch of tBOM rows of that assembly), each time with the message box the windows show
// and then a silent stop (data::Abort): the assembly itself "不能与父件相同！"; a
// component already there, saved or still in the batch, "当前子件已经存在！"; one that
// contains the assembly at any depth "选择的子件是当前产品的父类！" (pBomPartChedk).
void checkBomComponent(QWidget* parent, Connection& connection, const data::RecordSet& lines, int assembly, int part);

}  // namespace tessor::client
