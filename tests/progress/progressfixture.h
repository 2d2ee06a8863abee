#pragma once

// The small plan the progress tests read, written as the owner.
namespace tessor::test {

// Sell order 1 is open; 2 is finished, 3 unconfirmed, each with a produce order of P1.
// Produce order 10 (of order 1) has the plan 裁剪 and 缝制 in its first section and 包装 in
// the second; 11 (of order 1, voided) and 12 (of order 2) have a plan of one process.
inline const char* const kFixture = R"(
insert into tUnits (fName) values ('件');
insert into tProductType (fCode, fName) values ('01', '成衣');
insert into tProduct (fCode, fName, fTypeID, fUnitsName) select 'P1', '衬衫', fID, '件' from tProductType;
insert into tCustomer (fCode, fName) values ('C1', '华美服饰');
alter table tSellOrder disable trigger user;
alter table tProduceOrder disable trigger user;
alter table tMPS disable trigger user;
alter table tSection disable trigger user;
alter table tProcess disable trigger user;
insert into tSellOrder (fID, fNO, fCustomerID, fShipDate, fSubmitFlag, fFinishFlag)
select g, 'SO' || g, c.fID, date '2026-03-20', case when g = 3 then 0 else 1 end, case when g = 2 then 1 else 0 end
  from tCustomer c, generate_series(1, 3) g;
insert into tProduceOrder (fID, fNO, fSOID, fProductID, fQty, fSubmitFlag, fCancelFlag, fBeginFlag)
select o, 'PO' || o, s, p.fID, q, 1, v, 1
  from tProduct p, (values (10, 1, 100, 0), (11, 1, 50, 1), (12, 2, 40, 0), (13, 3, 30, 0)) x(o, s, q, v);
insert into tMPS (fID, fName, fOrderID) select o, '计划' || o, o from generate_series(10, 13) o;
insert into tSection (fID, fMPSID, fName, fSeqNo) values (1, 10, '车间', 1), (2, 10, '后整', 2),
  (3, 11, '车间', 1), (4, 12, '车间', 1), (5, 13, '车间', 1);
insert into tProcess (fID, fSecID, fName, fSeqNo) values (103, 2, '包装', 1), (102, 1, '缝制', 2), (101, 1, '裁剪', 1),
  (111, 3, '裁剪', 1), (121, 4, '裁剪', 1), (131, 5, '裁剪', 1);
insert into tReport (fDay, fProdID, fProduceID, fProcessID, fQty)
select d::date, p.fID, o, s, q from tProduct p, (values
  ('2026-03-08', 10, 101, 30), ('2026-03-09', 10, 101, 20), ('2026-03-10', 10, 101, 10), ('2026-03-11', 10, 101, 5),
  ('2026-03-10', 10, 102, 8), ('2026-03-10', 10, 102, 1),
  ('2026-03-10', 11, 111, 7), ('2026-03-10', 12, 121, 9), ('2026-03-10', 13, 131, 4)) x(d, o, s, q);
)";

}  // namespace tessor::test
