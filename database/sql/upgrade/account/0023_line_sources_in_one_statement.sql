-- Line sources taken in one statement per registration.
--
-- As before (the rule at the head of step 0002), but set-based: a delivery of hundreds
-- of lines against one order checked its order and updated its lines one line at a time.
-- The source bills are checked once each, the source lines locked in key order (so two
-- bills taking from the same lines still cannot deadlock) and updated together, and the
-- first line in key order that went past its limit, or below zero, is reported as before.
create or replace function fn_bill_take_sources(master regclass, id integer, direction integer) returns void
language plpgsql as $$
declare
  r record;
  srcs integer[];
  amounts numeric[];
  b integer;
  caption text;
  bad record;
  srcbill integer;
  srcno text;
  product text;
begin
  for r in select * from tBillLineSource where fMaster = master::text order by fID loop
    execute format('select array_agg(src order by src), array_agg(amount order by src) from ('
                   'select %1$I as src, $2 * sum(coalesce(%2$I, 0)) as amount from %3$s '
                   'where fID = $1 and %1$I is not null group by 1) x where amount <> 0',
                   r.fColumn, r.fQtyColumn, r.fLines::regclass)
      into srcs, amounts using id, direction;
    continue when srcs is null;
    for b in execute format('select distinct s.fID from %s s join unnest($1, $2) u(src, amt) on s.%I = u.src '
                            'where u.amt > 0 order by 1', r.fSource::regclass, r.fSourceKey)
             using srcs, amounts loop
      caption := (select fName from tBillType where fID = fn_bill_type_of(r.fSourceMaster::regclass, b));
      perform fn_bill_check_open(r.fSourceMaster::regclass, b, caption);
    end loop;
    execute format('select count(*) from (select 1 from %1$s where %2$I = any ($1) order by %2$I for update) x',
                   r.fSource::regclass, r.fSourceKey)
      using srcs;
    execute format('update %1$s s set %2$I = coalesce(s.%2$I, 0) + u.amt from unnest($1, $2) u(src, amt) '
                   'where s.%3$I = u.src', r.fSource::regclass, r.fDoneColumn, r.fSourceKey)
      using srcs, amounts;
    execute format('select u.src, u.amt, s.%2$I as done, %4$s as lim from %1$s s '
                   'join unnest($1, $2) u(src, amt) on s.%3$I = u.src '
                   'where (u.amt > 0 and %5$s) or (u.amt < 0 and s.%2$I < 0) order by u.src limit 1',
                   r.fSource::regclass, r.fDoneColumn, r.fSourceKey,
                   coalesce('s.' || quote_ident(r.fLimitColumn), 'null::numeric'),
                   case when r.fLimitColumn is null then 'false'
                        else format('s.%I > coalesce(s.%I, 0)', r.fDoneColumn, r.fLimitColumn) end)
      into bad using srcs, amounts;
    if bad.src is not null then
      execute format('select fID from %s where %I = $1', r.fSource::regclass, r.fSourceKey) into srcbill using bad.src;
      caption := (select fName from tBillType where fID = fn_bill_type_of(r.fSourceMaster::regclass, srcbill));
      execute format('select btrim(fNO) from %s where fID = $1', r.fSourceMaster::regclass) into srcno using srcbill;
      if 'fresid' = any (fn_bill_columns(r.fSource::regclass)) then
        execute format('select btrim(p.fCode) from %s s join tProduct p on p.fID = s.fResID where s.%I = $1',
                       r.fSource::regclass, r.fSourceKey)
          into product using bad.src;
      end if;
      if bad.amt > 0 then
        raise exception '%数量 % 超过了% % 剩余的数量 %！', coalesce('产品“' || product || '”的', ''),
          trim_scale(bad.amt), caption, srcno, trim_scale(coalesce(bad.lim, 0) - bad.done + bad.amt);
      end if;
      raise exception '%退回的数量 % 超过了% % 已执行的数量 %！', coalesce('产品“' || product || '”', ''),
        trim_scale(-bad.amt), caption, srcno, trim_scale(bad.done - bad.amt);
    end if;
  end loop;
end $$;
