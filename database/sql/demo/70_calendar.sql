-- Demo factory calendar: the working days of the current year, Monday to Saturday,
-- eight standard hours of at most 24; Saturdays carry no standard time (overtime only)
-- and Sundays are not working days.

insert into tUnits (fName, fNotes)
select '小时', '工作时间' where not exists (select 1 from tUnits where fName = '小时');

insert into tCalendar (fDay, fYear, fMonth, fActYear, fActMonth, fMaxTime, fWorkTime, fUnit)
select d, to_char(d, 'YYYY'), to_char(d, 'MM'), to_char(d, 'YYYY'), to_char(d, 'MM'), 24,
       case when extract(isodow from d) = 6 then 0 else 8 end, '小时'
  from generate_series(0, 365) as g(i),
       lateral (select date_trunc('year', current_date)::date + g.i as d) x
 where extract(year from d) = extract(year from current_date)
   and extract(isodow from d) <> 7
   and not exists (select 1 from tCalendar c where c.fDay = x.d);
