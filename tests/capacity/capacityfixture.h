#pragma once

// A small known plan for the capacity windows, written as the owner.
//
// Calendar: 2026-03-02 to 03-06 (Monday to Friday) standard 8 and maximum 12 hours,
// Saturday 03-07 standard 0 and maximum 12; Sunday 03-08 is no working day.
// Work center 1 裁剪中心: 裁床 (2 units; 衬衫 50/h, max 60, 8 h, max 10; 裤子 40/h,
// 6 h, no maxima) and 拉布机 (1 unit; 衬衫 30/h, max 40, 10 h, max 12).
// Work center 2 缝制中心: 平车 (10 units; 衬衫 5/h, max 6, 8 h, max 10).
// Allocations (planned hours/quantity, done hours/quantity) of the confirmed plan 1:
//   裁床   03-02 工序裁剪 8/700 done 7.5/650, 工序排料 2/150; 03-03 裁剪 6/500 done 6/480
//   拉布机 03-03 裁剪 4/100 done 5/120; 03-07 裁剪 3/90
//   平车   03-04 缝制 8/400 done 8/380
namespace tessor::test {

inline const char* const kCapacity = R"(
insert into tUnits (fName) values ('件');
insert into tProductType (fCode, fName) values ('01', '成衣');
insert into tProduct (fCode, fName, fTypeID, fUnitsName) select 'P1', '衬衫', fID, '件' from tProductType;
insert into tCalendar (fDay, fYear, fMonth, fActYear, fActMonth, fMaxTime, fWorkTime)
select d::date, '2026', '03', '2026', '03', 12, case when extract(isodow from d) = 6 then 0 else 8 end
  from generate_series(date '2026-03-02', date '2026-03-07', interval '1 day') d;
insert into tWorkCenter (fID, fName) overriding system value values (1, '裁剪中心'), (2, '缝制中心');
insert into tCapCondition (fName) values ('衬衫'), ('裤子');
insert into tTool (fID, fWCID, fName, fNum) overriding system value
values (1, 1, '裁床', 2), (2, 1, '拉布机', 1), (3, 2, '平车', 10);
insert into tCap (fToolID, fCondition, fUnit, fCap, fMaxCap, fTime, fMaxTime) values
  (1, '衬衫', '件', 50, 60, 8, 10), (1, '裤子', '件', 40, null, 6, null),
  (2, '衬衫', '件', 30, 40, 10, 12), (3, '衬衫', '件', 5, 6, 8, 10);
alter table tProduceOrder disable trigger user;
alter table tMPS disable trigger user;
alter table tSection disable trigger user;
alter table tProcess disable trigger user;
insert into tProduceOrder (fID, fNO, fProductID, fQty, fSubmitFlag, fCancelFlag, fBeginFlag)
select 1, 'PO1', fID, 1000, 1, 0, 0 from tProduct;
insert into tMPS (fID, fName, fOrderID, fState) overriding system value values (1, '计划1', 1, '1');
insert into tSection (fID, fMPSID, fName, fSeqNo, fBeginDate, fEndDate) overriding system value
values (1, 1, '车间', 1, date '2026-03-02', date '2026-03-07');
insert into tProcess (fID, fSecID, fName, fSeqNo, fWCID, fProdID, fQty, fBeginDate, fEndDate) overriding system value
select x.id, 1, x.n, x.id, x.wc, p.fID, 1000, date '2026-03-02', date '2026-03-06' from tProduct p,
  (values (11, '裁剪', 1), (12, '排料', 1), (13, '缝制', 2)) x(id, n, wc);
alter table tProduceOrder enable trigger user;
alter table tMPS enable trigger user;
alter table tSection enable trigger user;
alter table tProcess enable trigger user;
insert into tResCalendar (fDay, fProcessID, fToolID, fPTime, fPQty, fFTime, fFQty) values
  ('2026-03-02', 11, 1, 8, 700, 7.5, 650), ('2026-03-02', 12, 1, 2, 150, null, null),
  ('2026-03-03', 11, 1, 6, 500, 6, 480), ('2026-03-03', 11, 2, 4, 100, 5, 120),
  ('2026-03-07', 11, 2, 3, 90, null, null), ('2026-03-04', 13, 3, 8, 400, 8, 380);
select setval(pg_get_serial_sequence(t, 'fid'), 100) from unnest(array['tworkcenter', 'ttool', 'tmps', 'tsection', 'tprocess']) t;
)";

}  // namespace tessor::test
