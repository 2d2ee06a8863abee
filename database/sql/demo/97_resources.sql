-- Demo work centers and their resources: the cutting room, the sewing floor and
-- finishing, each resource with its capacities for shirts, trousers and T-shirts. The
-- running order's plan gets its work centers, and its processes are scheduled on the
-- working days of four weeks around today (what the calendar holds of them), the
-- quantity of a day turned into hours as the scheduling window does; the days already
-- past carry what was actually made.

insert into tWorkCenter (fName, fUnit, fWorkers, fNotes) values
  ('裁床车间', '件', 6, '排料、开裁'),
  ('缝纫车间', '件', 30, '车缝、锁眼钉扣'),
  ('整烫包装', '件', 10, '整烫、包装');

insert into tCapCondition (fName, fNotes) values
  ('衬衫', '梭织衬衫'), ('西裤', '梭织西裤'), ('针织T恤', '针织圆领T恤');

insert into tTool (fWCID, fName, fNum, fNotes)
select w.fID, v.name, v.num, v.notes
  from (values ('裁床车间', '自动裁床', 1, '电脑裁床'), ('裁床车间', '电剪刀组', 3, null),
               ('缝纫车间', '平缝机组', 12, '每组一人一机'), ('缝纫车间', '锁眼机', 2, null),
               ('缝纫车间', '钉扣机', 2, null),
               ('整烫包装', '蒸汽烫台', 6, null), ('整烫包装', '包装台', 4, null)) as v(wc, name, num, notes)
  join tWorkCenter w on w.fName = v.wc;

-- per unit and hour: standard, maximum and minimum output; standard and maximum hours a day
insert into tCap (fToolID, fCondition, fUnit, fCap, fMaxCap, fMinCap, fTime, fMaxTime, fMinTime)
select t.fID, v.cond, '件', v.cap, v.cap * 1.2, v.cap * 0.6, 8, 12, 4
  from (values ('自动裁床', '衬衫', 120), ('自动裁床', '西裤', 90), ('自动裁床', '针织T恤', 150),
               ('电剪刀组', '衬衫', 40), ('电剪刀组', '西裤', 30),
               ('平缝机组', '衬衫', 4), ('平缝机组', '西裤', 3), ('平缝机组', '针织T恤', 6),
               ('锁眼机', '衬衫', 60), ('锁眼机', '西裤', 80),
               ('钉扣机', '衬衫', 70), ('钉扣机', '西裤', 90),
               ('蒸汽烫台', '衬衫', 15), ('蒸汽烫台', '西裤', 12), ('蒸汽烫台', '针织T恤', 20),
               ('包装台', '衬衫', 30), ('包装台', '西裤', 30), ('包装台', '针织T恤', 40)) as v(tool, cond, cap)
  join tTool t on t.fName = v.tool;

do $$
declare
  plan record;
  pr record;
  days integer;
begin
  select m.fID, o.fQty into plan
    from tMPS m join tProduceOrder o on o.fID = m.fOrderID
   where m.fState = '2' order by m.fID limit 1;
  if plan.fID is null then
    raise notice 'no running plan: no demo resource plan';
    return;
  end if;

  -- the plan is confirmed already; its processes get the work centers the planner chose
  alter table tProcess disable trigger t2_guard;
  update tProcess p set fWCID = w.fID
    from tSection s, tWorkCenter w
   where s.fID = p.fSecID and s.fMPSID = plan.fID
     and w.fName = case p.fName when '裁剪' then '裁床车间' when '缝制' then '缝纫车间' when '锁眼钉扣' then '缝纫车间'
                                else '整烫包装' end;
  alter table tProcess enable trigger t2_guard;

  select count(*) into days from tCalendar
   where fDay between current_date - 14 and current_date + 13 and fWorkTime > 0;
  if days = 0 then
    return;
  end if;

  -- each process on the resource of its work center that does it, its quantity spread over the days
  for pr in
    select p.fID, p.fQty, t.fID as tool, t.fNum, c.fCap
      from tProcess p
      join tSection s on s.fID = p.fSecID
      join (values ('裁剪', '自动裁床'), ('缝制', '平缝机组'), ('锁眼钉扣', '锁眼机'), ('整烫', '蒸汽烫台'),
                   ('包装', '包装台')) as v(process, tool) on v.process = p.fName
      join tTool t on t.fWCID = p.fWCID and t.fName = v.tool
      join tCap c on c.fToolID = t.fID and c.fCondition = '衬衫'
     where s.fMPSID = plan.fID
  loop
    insert into tResCalendar (fDay, fProcessID, fToolID, fPTime, fPQty, fFTime, fFQty, fState)
    select d.fDay, pr.fID, pr.tool,
           least(floor(q.qty / (pr.fNum * pr.fCap) + 0.9), 12), q.qty,
           case when d.fDay < current_date then least(floor(q.qty / (pr.fNum * pr.fCap) + 0.9), 12) end,
           case when d.fDay < current_date then round(q.qty * 0.95) end,
           case when d.fDay < current_date then '1' else '0' end
      from tCalendar d,
           lateral (select ceil(pr.fQty / days) as qty) q
     where d.fDay between current_date - 14 and current_date + 13 and d.fWorkTime > 0;
  end loop;
end $$;
