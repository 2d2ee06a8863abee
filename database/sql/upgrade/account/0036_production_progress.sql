-- Production progress of sell orders: per produce order of the sell order (not voided)
-- and per process of its plan, the quantity the daily production reports give for one
-- day (fQty) and up to and including it (fTotalQty). Processes nobody reported on yet
-- show 0, so that every process of a plan has its column. No date means today.
-- pGetProgressAll does it for every unfinished sell order (confirmed, neither voided nor
-- finished).
--
-- A year of reports is too many rows to add up on every call, so each process keeps its
-- reported total (tReportTotal, kept by the reports' trigger); the total up to a day is
-- that total less what was reported after the day, which for the usual day, today, is
-- nothing.

create table tReportTotal (
  fProduceID integer not null,
  fProcessID integer not null,
  fQty       numeric(14,2) not null default 0,
  primary key (fProduceID, fProcessID)
);
comment on table tReportTotal is '生产日报累计';

insert into tReportTotal (fProduceID, fProcessID, fQty)
select fProduceID, fProcessID, coalesce(sum(fQty), 0) from tReport group by fProduceID, fProcessID;

create function fn_report_total() returns trigger
language plpgsql security definer set search_path = public, pg_temp as $$
begin
  if tg_op in ('UPDATE', 'DELETE') then
    update tReportTotal set fQty = fQty - coalesce(old.fQty, 0)
     where fProduceID = old.fProduceID and fProcessID = old.fProcessID;
  end if;
  if tg_op in ('INSERT', 'UPDATE') then
    insert into tReportTotal (fProduceID, fProcessID, fQty)
    values (new.fProduceID, new.fProcessID, coalesce(new.fQty, 0))
    on conflict (fProduceID, fProcessID) do update set fQty = tReportTotal.fQty + excluded.fQty;
  end if;
  return null;
end $$;

create trigger t9_total after insert or update or delete on tReport
  for each row execute function fn_report_total();

-- The client reads the totals; its reports keep them.
do $$
begin
  execute format('create or replace function fn_client_readonly() returns text[] language sql immutable as %L',
                 format('select %L::text[]', array(select distinct x from unnest(fn_client_readonly() ||
                   array['treporttotal']) x order by 1)));
end $$;

create function fn_progress_rows(soid integer, day date)
returns table (fSOID integer, fProductID integer, fCode varchar(50), fProductName varchar(50),
               fProduceQty numeric(10,2), fProduceID integer, fProduceNO varchar(50), fProcessID integer,
               fProcessName varchar(50), fTotalQty numeric(10,2), fQty numeric(10,2),
               fSecSeq integer, fProcSeq integer)
language sql stable as $$
  select o.fSOID, o.fProductID, p.fCode::varchar(50), p.fName::varchar(50), o.fQty, o.fID, o.fNO::varchar(50),
         pr.fID, pr.fName, (coalesce(rt.fQty, 0) - coalesce(r.later, 0))::numeric(10,2),
         coalesce(r.today, 0)::numeric(10,2),
         s.fSeqNo, pr.fSeqNo
    from tProduceOrder o
    join tProduct p on p.fID = o.fProductID
    join tMPS m on m.fOrderID = o.fID
    join tSection s on s.fMPSID = m.fID
    join tProcess pr on pr.fSecID = s.fID
    left join tReportTotal rt on rt.fProduceID = o.fID and rt.fProcessID = pr.fID
    left join (select t.fProduceID, t.fProcessID, sum(t.fQty) filter (where t.fDay = $2) today,
                      sum(t.fQty) filter (where t.fDay > $2) later
                 from tReport t
                where t.fDay >= $2
                  and ($1 is null or t.fProduceID in (select fID from tProduceOrder where fSOID = $1))
                group by t.fProduceID, t.fProcessID) r
      on r.fProduceID = o.fID and r.fProcessID = pr.fID
   where o.fCancelFlag = 0
     and ($1 is null or o.fSOID = $1)
$$;

create function pGetSellOrderProgress(soid integer default null, date timestamptz default null)
returns table (fProductID integer, fCode varchar(50), fProductName varchar(50), fProduceQty numeric(10,2),
               fProduceID integer, fProduceNO varchar(50), fProcessID integer, fProcessName varchar(50),
               fTotalQty numeric(10,2), fQty numeric(10,2))
language plpgsql stable as $$
#variable_conflict use_column
begin
  return query
    select g.fProductID, g.fCode, g.fProductName, g.fProduceQty, g.fProduceID, g.fProduceNO, g.fProcessID,
           g.fProcessName, g.fTotalQty, g.fQty
      from fn_progress_rows(coalesce(soid, 0), coalesce(date::date, current_date)) g
     order by g.fCode, g.fProduceNO, g.fSecSeq, g.fProcSeq, g.fProcessID;
end $$;

create function pGetProgressAll(date timestamptz default null)
returns table (fSOID integer, fSONO varchar(50), fShipDate date, fCustomerID integer,
               fCustomerName varchar(50), fProductID integer, fCode varchar(50), fProductName varchar(50),
               fProduceQty numeric(10,2), fProduceID integer, fProduceNO varchar(50), fProcessID integer,
               fProcessName varchar(50), fTotalQty numeric(10,2), fQty numeric(10,2))
language plpgsql stable set work_mem = '32MB' as $$
#variable_conflict use_column
begin
  return query
    select so.fID, so.fNO::varchar(50), so.fShipDate, so.fCustomerID, c.fName::varchar(50),
           g.fProductID, g.fCode, g.fProductName, g.fProduceQty, g.fProduceID, g.fProduceNO, g.fProcessID,
           g.fProcessName, g.fTotalQty, g.fQty
      from fn_progress_rows(null, coalesce(date::date, current_date)) g
      join tSellOrder so on so.fID = g.fSOID
      join tCustomer c on c.fID = so.fCustomerID
     where so.fSubmitFlag = 1 and so.fCancelFlag = 0 and so.fFinishFlag = 0
     order by so.fShipDate, so.fNO, g.fCode, g.fProduceNO, g.fSecSeq, g.fProcSeq, g.fProcessID;
end $$;

select fn_grant_client();
