#pragma once

// A small factory for the process windows, written as the owner.
namespace tessor::test {

// Departments 01 with its sub-department 01-01, 02, and 010 (a code that starts like 01
// but is no part of it); an employee in each (E1 … E4).
// Definitions: 裁剪工段 (processes 裁剪 with cells 排料 and 开裁, then 验片 without cells),
// 缝制工段 (缝合 with 上领), and 后整工段 without processes.
// Produce orders of P1 and P2 (PO1 … PO8, fID = number); PO3, PO7 and PO8 have plans in
// production ('2'), PO4 a finished one ('3'). PO3 was issued materials worth 1000.00
// and received 40 pieces (two receipts); PO7 was issued 300.00 and received 0; PO8
// received nothing.
// Production records of this month on the plan cells 缝合一 and 缝合二 of PO3, and one
// of the month before.
inline const char* const kProcessesFixture = R"(
insert into tDepartment (fCode, fName) values ('01', '生产部'), ('02', '后勤部'), ('010', '仓储部');
insert into tDepartment (fCode, fName, fParentID) select '01-01', '缝制车间', fID from tDepartment where fCode = '01';
insert into tEmployee (fCode, fName, fDeptID, fTypeID, fSex)
select v.c, v.n, d.fID, (select min(fID) from tEType), '女'
  from (values ('E1', '张红', '01'), ('E2', '李芳', '01-01'), ('E3', '王强', '02'), ('E4', '赵敏', '010')) v(c, n, d)
  join tDepartment d on d.fCode = v.d;
insert into tUnits (fName) values ('件'), ('米');
insert into tProductType (fCode, fName) values ('01', '成衣'), ('02', '面料');
insert into tProduct (fCode, fName, fTypeID, fUnitsName, fSpec, fColor)
select v.c, v.n, t.fID, v.u, v.s, v.col
  from (values ('P1', '衬衫', '01', '件', 'M', '白'), ('P2', '夹克', '01', '件', 'L', '黑'),
               ('M1', '府绸', '02', '米', null, null), ('M2', '里布', '02', '米', null, null)) v(c, n, t, u, s, col)
  join tProductType t on t.fCode = v.t order by v.c desc;
insert into tStorage (fCode, fName) values ('S1', '原料仓'), ('S2', '成品仓'), ('S3', '车间');
insert into tWorkCenter (fName) values ('裁床');

insert into tDefSection (fName, fRoleID) select '裁剪工段', fID from tDepartment where fCode = '01';
insert into tDefSection (fName) values ('缝制工段'), ('后整工段');
insert into tDefProcess (fName, fSecID, fWCID)
select v.n, s.fID, (select fID from tWorkCenter)
  from (values ('裁剪', '裁剪工段'), ('验片', '裁剪工段'), ('缝合', '缝制工段')) v(n, s)
  join tDefSection s on s.fName = v.s order by array_position(array['裁剪', '验片', '缝合'], v.n);
insert into tDefCell (fName, fProID, fCost)
select v.n, p.fID, v.cost
  from (values ('排料', '裁剪', 0.50), ('开裁', '裁剪', 0.80), ('上领', '缝合', 1.20)) v(n, p, cost)
  join tDefProcess p on p.fName = v.p order by array_position(array['排料', '开裁', '上领'], v.n);

alter table tProduceOrder disable trigger user;
alter table tMPS disable trigger user;
alter table tSection disable trigger user;
alter table tProcess disable trigger user;
alter table tCell disable trigger user;
alter table tTakeMateriel disable trigger user;
alter table tTakeMaterielSub disable trigger user;
alter table tProductIncome disable trigger user;
alter table tProductIncomeSub disable trigger user;
insert into tProduceOrder (fID, fNO, fProductID, fQty, fDate, fSubmitFlag, fCancelFlag, fBeginFlag, fEndFlag, fMaker)
select v.id, 'PO' || v.id, p.fID, v.q, current_date - v.age, v.s, v.c, v.b, v.e, '张三'
  from (values (1, 'P1', 10, 10, 0, 0, 0, 0), (2, 'P1', 20, 5, 1, 0, 0, 0), (3, 'P1', 30, 3, 1, 0, 1, 0),
               (4, 'P2', 40, 20, 1, 0, 1, 1), (5, 'P1', 50, 8, 1, 1, 0, 0), (6, 'P2', 60, 100, 0, 0, 0, 0),
               (7, 'P2', 70, 90, 1, 0, 1, 0), (8, 'P2', 80, 90, 1, 0, 1, 0)) v(id, prod, q, age, s, c, b, e)
  join tProduct p on p.fCode = v.prod;
insert into tMPS (fID, fName, fOrderID, fState) values (3, '衬衫计划', 3, '2'), (4, '夹克计划', 4, '3'),
  (7, '夹克计划二', 7, '2'), (8, '夹克计划三', 8, '2');
insert into tSection (fID, fMPSID, fName, fSeqNo) values (1, 3, '缝制工段', 1);
insert into tProcess (fID, fSecID, fName, fSeqNo) values (1, 1, '缝合', 1);
insert into tCell (fID, fProID, fName, fSeqNo) values (1, 1, '缝合一', 1), (2, 1, '缝合二', 2);

insert into tTakeMateriel (fID, fNO, fProduceID, fOutDepot, fInDepot, fDate)
values (31, 'TM31', 3, 1, 3, current_date), (32, 'TM32', 3, 1, 3, current_date), (71, 'TM71', 7, 1, 3, current_date);
insert into tTakeMaterielSub (fID, fResID, fQty, fPrePrice)
select v.b, p.fID, v.q, v.pr
  from (values (31, 'M1', 60, 10.00), (32, 'M2', 20, 20.00), (71, 'M1', 30, 10.00)) v(b, r, q, pr)
  join tProduct p on p.fCode = v.r;
insert into tProductIncome (fID, fNO, fProduceID, fOutDepot, fInDepot, fDate)
values (33, 'PI33', 3, 3, 2, current_date), (34, 'PI34', 3, 3, 2, current_date), (72, 'PI72', 7, 3, 2, current_date);
insert into tProductIncomeSub (fID, fResID, fQty, fPrePrice)
select v.b, p.fID, v.q, v.pr
  from (values (33, 'P1', 25, 30.00), (34, 'P1', 15, 30.00), (72, 'P2', 0, 50.00)) v(b, r, q, pr)
  join tProduct p on p.fCode = v.r;
insert into tStorageTotal (fStorageID, fProductID, fCurQty)
select s.fID, p.fID, 40 from tStorage s, tProduct p where s.fCode = 'S2' and p.fCode = 'P1';

insert into tRecord (fCellID, fWorkerID, fDay, fTime, fQty)
select v.cell, e.fID, date_trunc('month', current_date)::date + v.d, v.t, v.q
  from (values (1, 'E1', 0, 8, 100), (1, 'E1', 3, 2, 20), (2, 'E2', 1, 5, 50), (1, 'E3', 2, 7, 70),
               (2, 'E4', 4, 1, 10), (1, 'E1', -1, 9, 99)) v(cell, w, d, t, q)
  join tEmployee e on e.fCode = v.w;
)";

}  // namespace tessor::test
