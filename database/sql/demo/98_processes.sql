-- Demo process catalogues: the sections, processes and cells (with piece rates) plans
-- are made of, two control documents, and for the running order's plan its cells and a
-- few days of production records of the two workshop workers, so that the workload
-- window shows this month's hours and pieces. Without a running plan no records are added.

insert into tDefSection (fName, fRoleID, fNotes)
select v.name, d.fID, v.notes
  from (values (1, '裁剪工段', '04-1', '排料、开裁'), (2, '缝制工段', '04-2', '车缝、锁眼钉扣'),
               (3, '后整工段', '04-3', '整烫、包装')) as v(seq, name, dept, notes)
  join tDepartment d on d.fCode = v.dept
 order by v.seq;

insert into tDefProcess (fName, fSecID, fRoleID, fWCID, fNotes)
select v.name, s.fID, s.fRoleID, (select min(fID) from tWorkCenter), v.notes
  from (values (1, '裁剪', '裁剪工段', '按唛架开裁'), (2, '缝制', '缝制工段', null), (3, '锁眼钉扣', '缝制工段', null),
               (4, '整烫', '后整工段', null), (5, '包装', '后整工段', '一件一袋')) as v(seq, name, section, notes)
  join tDefSection s on s.fName = v.section
 order by v.seq;

insert into tDefCell (fName, fProID, fRoleID, fCost, fNotes)
select v.name, p.fID, p.fRoleID, v.cost, null
  from (values (1, '排料', '裁剪', 0.30), (2, '开裁', '裁剪', 0.50), (3, '合肩', '缝制', 0.80),
               (4, '上领', '缝制', 1.20), (5, '上袖', '缝制', 1.00), (6, '锁眼', '锁眼钉扣', 0.20),
               (7, '钉扣', '锁眼钉扣', 0.20), (8, '整烫', '整烫', 0.60), (9, '折叠包装', '包装', 0.30))
       as v(seq, name, process, cost)
  join tDefProcess p on p.fName = v.process
 order by v.seq;

insert into tFMList (fType, fName, fTableName, fTable, fForm, fTag, fNotes) values
  ('0', '裁剪单', '裁剪生产控制单', 'tProduceOrder', 'TfrmProduceOrder', '1', '裁床据此开裁'),
  ('1', '领料单', '生产领料控制单', 'tTakeMateriel', 'TfrmTakeMateriel', '2', '按计划领用面辅料');

do $$
declare
  plan record;
  pr record;
  cell record;
  w integer;
  day date;
begin
  select m.fID, o.fProductID, o.fQty into plan
    from tMPS m join tProduceOrder o on o.fID = m.fOrderID
   where m.fState = '2' order by m.fID limit 1;
  if plan.fID is null then
    raise notice 'no running plan: no demo production records';
    return;
  end if;

  -- the running plan is confirmed already; its cells go in as the planner made them before
  alter table tCell disable trigger t2_guard;
  for pr in select p.* from tProcess p join tSection s on s.fID = p.fSecID where s.fMPSID = plan.fID loop
    insert into tCell (fProID, fDefID, fName, fSeqNo, fCost, fRoleID, fBeginDate, fEndDate)
    select pr.fID, d.fID, d.fName, row_number() over (order by d.fID), d.fCost, pr.fRoleID, pr.fBeginDate, pr.fEndDate
      from tDefCell d join tDefProcess dp on dp.fID = d.fProID
     where dp.fName = pr.fName;
  end loop;
  alter table tCell enable trigger t2_guard;

  -- the cutter on the cutting cells, the sewer on the rest, on the working days of this month so far
  for cell in select c.fID, p.fName as fProName from tCell c join tProcess p on p.fID = c.fProID
                                                  join tSection s on s.fID = p.fSecID
               where s.fMPSID = plan.fID order by c.fID loop
    w := (select fID from tEmployee where fCode = case when cell.fProName = '裁剪' then 'E502' else 'E503' end);
    for day in select d::date from generate_series(greatest(date_trunc('month', current_date), current_date - 5),
                                                     current_date, interval '1 day') d loop
      insert into tRecord (fCellID, fWorkerID, fProdID, fDay, fTime, fQty, fState)
      values (cell.fID, w, plan.fProductID, day, 2 + cell.fID % 3, round(plan.fQty / 20) + cell.fID % 5, '1');
    end loop;
  end loop;
end $$;
