#pragma once

// A sewing work center (缝纫) with two resources and a cutting one (裁床) with one; a
// confirmed plan whose processes 合缝 and 锁眼 (1,000 shirts each) are made in 缝纫 and
// 裁片 in 裁床; March 2027 in the factory calendar: weekdays 8 of 24 hours, Saturdays 0
// of 24, Sundays 0 of 0. April is not in the calendar.
//   机台A: 2 units, 衬衫 at 50 an hour (8 standard, 30 maximum hours), 裤子 at 20
//   机台B: 1 unit, 衬衫 at 40 an hour (8 standard, 10 maximum hours)
//   裁刀:  1 unit in 裁床, 衬衫 at 100 an hour
inline const char* const kResourceFixture = R"(
insert into tUnits (fName) values ('件');
insert into tProductType (fCode, fName) values ('01', '服装');
insert into tProduct (fCode, fName, fTypeID, fUnitsName, fSpec, fColor)
  values ('A', '衬衫', (select fID from tProductType), '件', 'XL', '白');
insert into tDepartment (fCode, fName) values ('04', '生产部');
insert into tProduceOrder (fID, fNO, fProductID, fQty, fMaker)
  select 1, 'SC1', fID, 1000, '制单人' from tProduct;
update tProduceOrder set fSubmitFlag = 1;
insert into tWorkCenter (fName) values ('缝纫'), ('裁床');
insert into tMPS (fName, fOrderID) values ('衬衫计划', 1);
insert into tSection (fMPSID, fName, fSeqNo, fRoleID, fBeginDate, fEndDate)
  select m.fID, '缝制', 1, d.fID, date '2027-03-01', date '2027-03-31' from tMPS m, tDepartment d;
insert into tProcess (fSecID, fName, fSeqNo, fProdID, fQty, fUnit, fRoleID, fBeginDate, fEndDate, fWCID)
  select s.fID, '合缝', 1, p.fID, 1000, '件', s.fRoleID, date '2027-03-01', date '2027-03-31',
         (select fID from tWorkCenter where fName = '缝纫')
    from tSection s, tProduct p;
insert into tProcess (fSecID, fName, fSeqNo, fProdID, fQty, fUnit, fRoleID, fBeginDate, fEndDate, fWCID)
  select s.fID, '裁片', 2, p.fID, 1000, '件', s.fRoleID, date '2027-03-01', date '2027-03-31',
         (select fID from tWorkCenter where fName = '裁床')
    from tSection s, tProduct p;
insert into tProcess (fSecID, fName, fSeqNo, fProdID, fQty, fUnit, fRoleID, fBeginDate, fEndDate, fWCID)
  select s.fID, '锁眼', 3, p.fID, 1000, '件', s.fRoleID, date '2027-03-01', date '2027-03-31',
         (select fID from tWorkCenter where fName = '缝纫')
    from tSection s, tProduct p;
update tMPS set fState = '1';
insert into tCalendar (fDay, fYear, fMonth, fMaxTime, fWorkTime)
  select d, '2027', '03', case when extract(isodow from d) = 7 then 0 else 24 end,
         case when extract(isodow from d) >= 6 then 0 else 8 end
    from generate_series(date '2027-03-01', date '2027-03-31', interval '1 day') d;
insert into tCapCondition (fName) values ('衬衫'), ('裤子');
insert into tTool (fWCID, fName, fNum) select fID, '机台A', 2 from tWorkCenter where fName = '缝纫';
insert into tTool (fWCID, fName, fNum) select fID, '机台B', 1 from tWorkCenter where fName = '缝纫';
insert into tTool (fWCID, fName, fNum) select fID, '裁刀', 1 from tWorkCenter where fName = '裁床';
insert into tCap (fToolID, fCondition, fUnit, fMaxCap, fCap, fMaxTime, fTime)
  select t.fID, v.c, '件', v.mc, v.cap, v.mt, v.t
    from (values ('机台A', '衬衫', 60, 50, 30, 8), ('机台A', '裤子', 25, 20, 24, 8),
                 ('机台B', '衬衫', 40, 40, 10, 8), ('裁刀', '衬衫', 100, 100, 24, 8))
         v(tool, c, mc, cap, mt, t)
    join tTool t on t.fName = v.tool;
)";
