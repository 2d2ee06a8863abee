-- The factory calendar: one row per working day with its standard and maximum working
-- time; days not in it are no working days. Single days are written by the calendar
-- window, periods and whole years by pCalendarEdit.

create table tCalendar (
  fDay      date primary key,
  fYear     varchar(4),
  fMonth    varchar(2),
  fActYear  varchar(4),
  fActMonth varchar(2),
  fMaxTime  numeric(8,2),
  fWorkTime numeric(8,2),
  -- a name from tUnits, sized like it so that renaming a unit carries over
  fUnit     varchar(10) references tUnits (fName) on update cascade,
  constraint tCalendar_worktime check (fWorkTime <= fMaxTime)
);
comment on table tCalendar is '工厂日历';
create index tCalendar_fYear on tCalendar (fYear);
create index tCalendar_fUnit on tCalendar (fUnit);

create trigger t1_required before insert or update on tCalendar
  for each row execute function fn_require('fday', '工厂日历不能为空，请重新输入！');

-- The window's messages for a day already there and for times the wrong way round,
-- instead of the key's and the check's texts. One lock per transaction, as fn_unique
-- takes, so two clerks adding the same day get the message, not the key's text.
create function fn_calendar_check() returns trigger
language plpgsql as $$
begin
  if TG_OP = 'INSERT' or NEW.fDay is distinct from OLD.fDay then
    perform pg_advisory_xact_lock(7303, hashtext(TG_TABLE_NAME));
    if exists (select 1 from tCalendar where fDay = NEW.fDay) then
      raise exception '工厂日历重复，请重新输入' using errcode = '23505';
    end if;
  end if;
  if NEW.fWorkTime > NEW.fMaxTime then
    raise exception '标准工作时间不能大于最大工作时间' using errcode = '23514';
  end if;
  return NEW;
end $$;

create trigger t2_check before insert or update on tCalendar
  for each row execute function fn_calendar_check();

-- pCalendarEdit(intType, datBeginDate, datEndDate, isSaturDay, isSunDay, numMaxTime, numWorkTime)
--   1 batch add: a row for every day of [begin, end], replacing the rows there; the
--     year, month and accounting year and month of the day, both times, and a standard
--     time of 0 on Saturdays (isSaturDay) and Sundays (isSunDay);
--   2 copy a year: the year of `end` gets the rows of the year of `begin` (replacing
--     its own), each on the same month and day with the accounting year moved by as
--     many years; 29 February has no such day in a year that is no leap year and is
--     left out, and a leap year copied from one that is not gets none;
--   3 batch delete: the rows of [begin, end] go.
-- One statement each way, in the caller's transaction. The flags are 0/1 as the
-- client's booleans are.
create function pCalendarEdit(inttype integer, datbegindate date, datenddate date,
                              issaturday integer default 0, issunday integer default 0,
                              nummaxtime numeric default 0, numworktime numeric default 0)
returns integer
language plpgsql as $$
declare
  shift integer;
begin
  if datbegindate is null or datenddate is null then
    raise exception '请指定日期！';
  end if;
  if inttype = 1 then
    if datbegindate > datenddate then
      raise exception '不能小于起始时间';
    end if;
    if coalesce(nummaxtime, 0) < coalesce(numworktime, 0) then
      raise exception '标准时间不能大于最大工作时间';
    end if;
    delete from tCalendar where fDay between datbegindate and datenddate;
    insert into tCalendar (fDay, fYear, fMonth, fActYear, fActMonth, fMaxTime, fWorkTime)
    select d, to_char(d, 'YYYY'), to_char(d, 'MM'), to_char(d, 'YYYY'), to_char(d, 'MM'),
           coalesce(nummaxtime, 0),
           case when (extract(isodow from d) = 6 and coalesce(issaturday, 0) <> 0)
                  or (extract(isodow from d) = 7 and coalesce(issunday, 0) <> 0) then 0
                else coalesce(numworktime, 0) end
      from generate_series(0, datenddate - datbegindate) as g(i),
           lateral (select datbegindate + g.i as d) x;
  elsif inttype = 2 then
    shift := extract(year from datenddate)::integer - extract(year from datbegindate)::integer;
    if shift = 0 then
      return 0;  -- the year is its own copy
    end if;
    delete from tCalendar
     where fDay >= date_trunc('year', datenddate)::date
       and fDay < (date_trunc('year', datenddate) + interval '1 year')::date;
    insert into tCalendar (fDay, fYear, fMonth, fActYear, fActMonth, fMaxTime, fWorkTime, fUnit)
    select n.d, to_char(n.d, 'YYYY'), to_char(n.d, 'MM'),
           case when c.fActYear ~ '^[0-9]{1,4}$' then lpad((c.fActYear::integer + shift)::text, 4, '0')
                else c.fActYear end,
           c.fActMonth, c.fMaxTime, c.fWorkTime, c.fUnit
      from tCalendar c,
           lateral (select (c.fDay + make_interval(years => shift))::date as d) n
     where c.fDay >= date_trunc('year', datbegindate)::date
       and c.fDay < (date_trunc('year', datbegindate) + interval '1 year')::date
       -- 29 February moved into a common year would land on 28 February
       and extract(day from n.d) = extract(day from c.fDay);
  elsif inttype = 3 then
    delete from tCalendar where fDay between datbegindate and datenddate;
  else
    raise exception '未知的工厂日历操作：%', inttype;
  end if;
  return 0;
end $$;

select fn_grant_client();
