-- Version 2 of the account books: postings and line sources for the bills, and the
-- change counters of the client's lookup lists.
--
-- What a bill does to stock, orders and accounts when it is confirmed, un-confirmed,
-- voided, counteracted, finished, started or ended is declared as postings, run in
-- registration order inside the update that changes the flag; a posting that raises
-- refuses the change as a whole:
--   create function fn_sellout_post(billtype integer, id integer, transition text) returns void ...
--   select fn_bill_register_posting('tSellOut', 'fn_sellout_post');
-- The transitions: 'confirm', 'unconfirm', 'void' (cancel kind 'V'), 'counteract' (kind
-- 'C': on the reversing bill, fBeCancel 0, and on the original, fBeCancel 1), 'finish',
-- 'begin', 'end'. A counteraction's effect comes from the reversing bill's 'confirm' with
-- its negated lines, so postings that move quantities need not act on 'counteract'.
--
-- A line that executes a line of another bill (a delivery line its order line) names it
-- in a column, declared once:
--   select fn_bill_register_line_source('tSellOutSub', 'fSOSubID', 'tSellOrderSub',
--            donecolumn => 'fOutQty', limitcolumn => 'fQty', caption => '销售出仓单');
-- While the executing bill counts (confirmed and not voided), each source line's done
-- column holds the sum of the quantities of the lines executing it: the executing
-- bill's confirmation adds them, its un-confirmation or voiding takes them off again,
-- and a counteraction takes them off through the reversing bill's negated lines.
-- The limit: a bill may take at most what the source line has left (its limit column
-- less its done column, after what other bills took); exactly what is left is allowed,
-- more is refused; no limit column means no limit (a receipt may exceed its order).
-- Taking needs the source bill open (confirmed, neither voided nor finished); giving
-- back is always allowed, but never more than was taken. The source line's row lock
-- orders bills taking from one line at once: the later one waits, then sees what the
-- earlier one took. While a bill that is not voided or counteracted has such lines,
-- the source bill counts as used by it (fn_bill_in_use).
-- A family that shares its master table with other bill types names its rows with
-- fn_bill_register(..., typewhere => 'fType = ''1''').

alter table tBillTable
  add column fLineFree  varchar(63)[] not null default '{}',  -- line columns the database maintains
  add column fTypeWhere text;  -- where bill types share a master, the condition (our own text) on its rows of this type

-- Postings of a master table, run in fID order on its flag transitions as
-- fFunction(bill type, fID, transition).
create table tBillPosting (
  fID       integer generated always as identity primary key,
  fMaster   varchar(63) not null,
  fFunction varchar(127) not null,
  unique (fMaster, fFunction)
);

-- Executing lines and the source lines they execute (see the head of this step).
create table tBillLineSource (
  fID           integer generated always as identity primary key,
  fLines        varchar(63) not null,  -- the executing line table
  fColumn       varchar(63) not null,  -- its column holding the source line's key
  fQtyColumn    varchar(63) not null,  -- its quantity
  fMaster       varchar(63) not null,  -- the executing bill table
  fSource       varchar(63) not null,  -- the source line table
  fSourceKey    varchar(63) not null,  -- its key
  fSourceMaster varchar(63) not null,  -- the source bill table
  fDoneColumn   varchar(63) not null,  -- the source line's sum of what executing lines took
  fLimitColumn  varchar(63),           -- the most the source line gives, null for no limit
  fCaption      varchar(50) not null,  -- the executing bill as the user reads it, e.g. 销售出仓单
  unique (fLines, fColumn)
);

-- the registration gained an argument: the old one goes
drop function fn_bill_register(integer, text, text[], character, text[], text[], text[], text);

-- The first row that uses the bill `id` of `master`, as the user reads it (its kind
-- and number), or null: rows of the tables registered with fn_bill_register_use, then
-- bills whose lines execute its lines. `anyrow` counts every referring row, ignoring
-- the conditions (for lines: that the executing bill is not voided or counteracted).
create or replace function fn_bill_in_use(master regclass, id integer, anyrow boolean default false) returns text
language plpgsql stable as $$
declare
  r record;
  hit text;
begin
  for r in select * from tBillUse where fMaster = master::text order by fID loop
    execute format('select coalesce(%s, '''') from %s where %I = $1%s limit 1',
                   case when 'fno' = any (fn_bill_columns(r.fTable::regclass)) then 'btrim(fNO)' else 'null' end,
                   r.fTable::regclass, lower(r.fColumn),
                   case when anyrow or r.fCondition is null then '' else ' and (' || r.fCondition || ')' end)
      into hit using id;
    if hit is not null then
      return btrim(r.fCaption || ' ' || hit);
    end if;
  end loop;
  for r in select * from tBillLineSource where fSourceMaster = master::text order by fID loop
    execute format('select coalesce(%s, '''') from %s l join %s s on s.%I = l.%I join %s m on m.fID = l.fID '
                   'where s.fID = $1%s limit 1',
                   case when 'fno' = any (fn_bill_columns(r.fMaster::regclass)) then 'btrim(m.fNO)' else 'null' end,
                   r.fLines::regclass, r.fSource::regclass, r.fSourceKey, r.fColumn, r.fMaster::regclass,
                   case when anyrow or not 'fcancelflag' = any (fn_bill_columns(r.fMaster::regclass)) then ''
                        else ' and m.fCancelFlag = 0' end)
      into hit using id;
    if hit is not null then
      return btrim(r.fCaption || ' ' || hit);
    end if;
  end loop;
  return null;
end $$;

-- A 0/1 flag of a bill row; a bill table without the column reads 0.
create or replace function fn_bill_flag(bill jsonb, col text) returns integer
language sql immutable as $$
  select coalesce((bill->>col)::int, 0)
$$;

-- The bill type of the bill `id` of `master`: the master's one registered type, or
-- where several share it, the first whose condition the row meets.
create or replace function fn_bill_type_of(master regclass, id integer) returns integer
language plpgsql stable as $$
declare
  r record;
  hit boolean;
begin
  for r in select fBillType, fTypeWhere from tBillTable where fMaster = master::text
           order by fTypeWhere is null, fBillType loop
    if r.fTypeWhere is null then
      return r.fBillType;
    end if;
    execute format('select exists (select 1 from %s where fID = $1 and (%s))', master, r.fTypeWhere) into hit using id;
    if hit then
      return r.fBillType;
    end if;
  end loop;
  return null;
end $$;

-- Adds (direction 1) or takes off (-1) the quantities of the lines of bill `id` of
-- `master` to the done columns of the source lines they execute, under the rule at
-- the head of this step. Source lines are updated in key order, so that two bills
-- taking from the same lines cannot deadlock.
create or replace function fn_bill_take_sources(master regclass, id integer, direction integer) returns void
language plpgsql as $$
declare
  r record;
  s record;
  amount numeric;
  srcbill integer;
  caption text;
  done numeric;
  lim numeric;
  srcno text;
  product text;
begin
  for r in select * from tBillLineSource where fMaster = master::text order by fID loop
    for s in execute format('select %1$I as src, sum(coalesce(%2$I, 0)) as qty from %3$s '
                            'where fID = $1 and %1$I is not null group by 1 order by 1',
                            r.fColumn, r.fQtyColumn, r.fLines::regclass) using id loop
      amount := direction * s.qty;
      continue when amount = 0;
      execute format('select fID from %s where %I = $1', r.fSource::regclass, r.fSourceKey) into srcbill using s.src;
      caption := (select fName from tBillType where fID = fn_bill_type_of(r.fSourceMaster::regclass, srcbill));
      if amount > 0 then
        perform fn_bill_check_open(r.fSourceMaster::regclass, srcbill, caption);
      end if;
      execute format('update %1$s set %2$I = coalesce(%2$I, 0) + $1 where %3$I = $2 returning %2$I, %4$s',
                     r.fSource::regclass, r.fDoneColumn, r.fSourceKey, coalesce(quote_ident(r.fLimitColumn), 'null'))
        into done, lim using amount, s.src;
      if (amount > 0 and r.fLimitColumn is not null and done > coalesce(lim, 0)) or (amount < 0 and done < 0) then
        execute format('select btrim(fNO) from %s where fID = $1', r.fSourceMaster::regclass) into srcno using srcbill;
        if 'fresid' = any (fn_bill_columns(r.fSource::regclass)) then
          execute format('select btrim(p.fCode) from %s s join tProduct p on p.fID = s.fResID where s.%I = $1',
                         r.fSource::regclass, r.fSourceKey)
            into product using s.src;
        end if;
        if amount > 0 then
          raise exception '%数量 % 超过了% % 剩余的数量 %！', coalesce('产品“' || product || '”的', ''),
            trim_scale(amount), caption, srcno, trim_scale(coalesce(lim, 0) - done + amount);
        end if;
        raise exception '%退回的数量 % 超过了% % 已执行的数量 %！', coalesce('产品“' || product || '”', ''),
          trim_scale(-amount), caption, srcno, trim_scale(done - amount);
      end if;
    end loop;
  end loop;
end $$;

-- After update of a bill header. Argument: the cancel kind. Finds the flag
-- transitions of the row, moves the line sources when the bill starts or stops
-- counting, then runs the master's postings for each transition in life order.
create or replace function fn_bill_post() returns trigger
language plpgsql as $$
declare
  kind constant char(1) := TG_ARGV[0];
  o constant jsonb := to_jsonb(OLD);
  n constant jsonb := to_jsonb(NEW);
  steps text[] := '{}';
  ocount integer;
  ncount integer;
  billtype integer;
  t text;
  p record;
begin
  if fn_bill_flag(o, 'fsubmitflag') = 1 and fn_bill_flag(n, 'fsubmitflag') = 0 then
    steps := steps || 'unconfirm'::text;
  end if;
  if fn_bill_flag(o, 'fsubmitflag') = 0 and fn_bill_flag(n, 'fsubmitflag') = 1 then
    steps := steps || 'confirm'::text;
  end if;
  if fn_bill_flag(o, 'fbeginflag') = 0 and fn_bill_flag(n, 'fbeginflag') = 1 then
    steps := steps || 'begin'::text;
  end if;
  if fn_bill_flag(o, 'fendflag') = 0 and fn_bill_flag(n, 'fendflag') = 1 then
    steps := steps || 'end'::text;
  end if;
  if fn_bill_flag(o, 'ffinishflag') = 0 and fn_bill_flag(n, 'ffinishflag') = 1 then
    steps := steps || 'finish'::text;
  end if;
  if fn_bill_flag(o, 'fcancelflag') = 0 and fn_bill_flag(n, 'fcancelflag') = 1 then
    steps := steps || case kind when 'V' then 'void' else 'counteract' end;
  end if;
  if steps = '{}' then
    return null;
  end if;

  -- a counteracted bill keeps counting: its reversing bill takes its lines off
  ocount := case when fn_bill_flag(o, 'fsubmitflag') = 1 and not (kind = 'V' and fn_bill_flag(o, 'fcancelflag') = 1)
                 then 1 else 0 end;
  ncount := case when fn_bill_flag(n, 'fsubmitflag') = 1 and not (kind = 'V' and fn_bill_flag(n, 'fcancelflag') = 1)
                 then 1 else 0 end;
  if ncount <> ocount then
    perform fn_bill_take_sources(TG_RELID, NEW.fID, ncount - ocount);
  end if;

  if exists (select 1 from tBillPosting where fMaster = TG_RELID::regclass::text) then
    billtype := fn_bill_type_of(TG_RELID, NEW.fID);
    foreach t in array steps loop
      for p in select fFunction from tBillPosting where fMaster = TG_RELID::regclass::text order by fID loop
        execute format('select %s($1, $2, $3)', p.fFunction) using billtype, NEW.fID, t;
      end loop;
    end loop;
  end if;
  return null;
end $$;

-- Plugs a bill table (and its line tables) into numbering, counteraction and the guards.
-- Call it again to change a registration; it replaces the guard triggers.
create or replace function fn_bill_register(billtype integer, master text, lines text[] default '{}',
                                 cancelkind char(1) default 'C', masterfree text[] default '{}',
                                 linefree text[] default '{}', negate text[] default '{fQty}',
                                 reversefn text default null, typewhere text default null) returns void
language plpgsql as $$
declare
  m constant regclass := master::regclass;
  mcols constant text[] := fn_bill_columns(master::regclass);
  need text[] := array['fid', 'fno', 'fsubmitflag', 'fsubmitdate', 'fsubmituser'];
  l text;
  lrel regclass;
  args text;
  fn text;
  c text;
begin
  if not exists (select 1 from tBillType where fID = billtype) then
    raise exception '单据类型 % 不存在！', billtype;
  end if;
  if cancelkind in ('C', 'V') then
    need := need || array['fcancelflag', 'fcanceldate', 'fcanceluser'];
  end if;
  if cancelkind = 'C' then
    need := need || array['fcancelno', 'fbecancel', 'fdate', 'fmaker'];
  end if;
  foreach c in array need || array(select lower(x) from unnest(masterfree) x) loop
    if not c = any (mcols) then
      raise exception 'bill table % has no column %', m, c;
    end if;
  end loop;
  -- pGetOutNumber looks numbers up in the master
  if not exists (select 1 from pg_index i join pg_attribute a on a.attrelid = i.indrelid and a.attnum = i.indkey[0]
                 where i.indrelid = m and a.attname = 'fno') then
    raise exception 'bill table % needs an index on fNO', m;
  end if;
  if typewhere is not null then
    execute format('select from %s where (%s) limit 0', m, typewhere);
  end if;
  if reversefn is not null then
    fn := to_regprocedure(reversefn || '(integer, integer)')::regproc::text;
    if fn is null then
      raise exception 'no function %(integer, integer)', reversefn;
    end if;
  end if;

  select string_agg(quote_literal(x), ', ') into args
  from unnest(array[cancelkind::text] || array(select lower(y) from unnest(masterfree) y)) x;
  execute format('create or replace trigger tr_bill_guard before insert or update or delete on %s '
                 'for each row execute function fn_bill_guard_master(%s)', m, args);
  execute format('create or replace trigger tr_bill_post after update on %s '
                 'for each row execute function fn_bill_post(%L)', m, cancelkind);

  foreach l in array lines loop
    lrel := l::regclass;
    foreach c in array array['fid'] || array(select lower(x) from unnest(linefree) x) loop
      if not c = any (fn_bill_columns(lrel)) then
        raise exception 'line table % has no column %', lrel, c;
      end if;
    end loop;
    if not exists (select 1 from pg_constraint
                   where conrelid = lrel and confrelid = m and contype = 'f' and confdeltype = 'c') then
      raise exception 'line table % needs a foreign key to % with on delete cascade', lrel, m;
    end if;
    select string_agg(quote_literal(x), ', ') into args
    from unnest(array[m::text] || array(select lower(y) from unnest(linefree) y)) x;
    execute format('create or replace trigger tr_bill_guard before insert or update or delete on %s '
                   'for each row execute function fn_bill_guard_lines(%s)', lrel, args);
  end loop;

  insert into tBillTable (fBillType, fMaster, fLines, fCancelKind, fNegate, fReverseFn, fLineFree, fTypeWhere)
  values (billtype, m::text, array(select x::regclass::text from unnest(lines) x), cancelkind,
          array(select lower(x) from unnest(negate) x), fn, array(select lower(x) from unnest(linefree) x), typewhere)
  on conflict (fBillType, fMaster) do update
    set fLines = excluded.fLines, fCancelKind = excluded.fCancelKind,
        fNegate = excluded.fNegate, fReverseFn = excluded.fReverseFn,
        fLineFree = excluded.fLineFree, fTypeWhere = excluded.fTypeWhere;
end $$;

-- Declares `posting` (a function (billtype integer, id integer, transition text)) as a
-- posting of the registered bill table `master`. Postings run in the order they were
-- first declared.
create or replace function fn_bill_register_posting(master text, posting text) returns void
language plpgsql as $$
declare
  fn text;
begin
  if not exists (select 1 from tBillTable where fMaster = master::regclass::text) then
    raise exception 'bill table % is not registered', master;
  end if;
  fn := to_regprocedure(posting || '(integer, integer, text)')::regproc::text;
  if fn is null then
    raise exception 'no function %(integer, integer, text)', posting;
  end if;
  insert into tBillPosting (fMaster, fFunction) values (master::regclass::text, fn)
  on conflict (fMaster, fFunction) do nothing;
end $$;

-- Declares that `lines`.`sourcecolumn` holds the key of the line of `source` that the
-- line executes, taking its `qtycolumn` from the source line's `donecolumn` (which the
-- source's registration must list among its linefree columns) up to its
-- `limitcolumn` (null: no limit). Both line tables must be registered with their
-- bills first. `caption` names the executing bill to the user.
create or replace function fn_bill_register_line_source(lines text, sourcecolumn text, source text, donecolumn text,
                                             limitcolumn text, caption text, qtycolumn text default 'fQty')
  returns void
language plpgsql as $$
declare
  l constant regclass := lines::regclass;
  src constant regclass := source::regclass;
  col constant text := lower(sourcecolumn);
  qty constant text := lower(qtycolumn);
  done constant text := lower(donecolumn);
  lim constant text := lower(limitcolumn);
  m text;
  reg record;
  key text;
begin
  select fMaster into m from tBillTable where l::text = any (fLines) order by fID limit 1;
  if m is null then
    raise exception 'line table % is not registered with its bill', l;
  end if;
  select * into reg from tBillTable where src::text = any (fLines) order by fID limit 1;
  if not found then
    raise exception 'line table % is not registered with its bill', src;
  end if;
  if not col = any (fn_bill_columns(l)) or not qty = any (fn_bill_columns(l)) then
    raise exception 'line table % has no column % or %', l, col, qty;
  end if;
  if not done = any (fn_bill_columns(src)) or not coalesce(lim, done) = any (fn_bill_columns(src)) then
    raise exception 'line table % has no column % or %', src, done, lim;
  end if;
  if not done = any (reg.fLineFree) then
    raise exception 'column %.% must be among the linefree columns of %', src, done, reg.fMaster;
  end if;
  if exists (select 1 from tBillTable where fMaster = m and fCancelKind = 'C' and not qty = any (fNegate)) then
    raise exception 'the reversing bills of % must negate %', m, qty;
  end if;
  select a.attname into key
  from pg_index i join pg_attribute a on a.attrelid = i.indrelid and a.attnum = i.indkey[0]
  where i.indrelid = src and i.indisprimary and i.indnatts = 1;
  if key is null then
    raise exception 'line table % needs a primary key of one column', src;
  end if;
  if not exists (select 1 from pg_constraint c join pg_attribute a on a.attrelid = c.conrelid and a.attnum = c.conkey[1]
                 where c.conrelid = l and c.confrelid = src and c.contype = 'f' and a.attname = col) then
    raise exception 'line table % needs a foreign key from % to %', l, col, src;
  end if;
  insert into tBillLineSource (fLines, fColumn, fQtyColumn, fMaster, fSource, fSourceKey, fSourceMaster,
                               fDoneColumn, fLimitColumn, fCaption)
  values (l::text, col, qty, m, src::text, key, reg.fMaster, done, lim, caption)
  on conflict (fLines, fColumn) do update
    set fQtyColumn = excluded.fQtyColumn, fSource = excluded.fSource, fSourceKey = excluded.fSourceKey,
        fSourceMaster = excluded.fSourceMaster, fDoneColumn = excluded.fDoneColumn,
        fLimitColumn = excluded.fLimitColumn, fCaption = excluded.fCaption;
end $$;

-- Makes the reversing bill of bill `inbillid` of type `billtypeid` and stamps both,
-- all in the caller's transaction: the reversing bill copies the header and the lines
-- (the registered line columns negated), runs the family's reverse function, is
-- confirmed (the transition the family's triggers act on) and stamped with the
-- original's number; the original is stamped with the reversing bill's number. The
-- guard lets counteract stamps be set only from here (tessor.counteract).
create or replace function pCounteractBill(billtypeid integer, inbillid integer, canceluser varchar(20),
                                out outbillid integer, out outbillno varchar(20))
language plpgsql as $$
declare
  who constant text := btrim(canceluser);
  reg record;
  m regclass;
  orig jsonb;
  cols text;
  l text;
  lcols text;
  lvals text;
  lorder text;
begin
  if coalesce(who, '') = '' then
    raise exception '冲销人不能为空！';
  end if;
  if not exists (select 1 from tBillTable where fBillType = billtypeid and fCancelKind = 'C') then
    if exists (select 1 from tBillTable where fBillType = billtypeid and fCancelKind = 'V') then
      raise exception '该单据只能作废，不能冲销！';
    end if;
    raise exception '单据类型 % 不能冲销！', billtypeid;
  end if;
  for reg in select * from tBillTable where fBillType = billtypeid and fCancelKind = 'C' order by fID loop
    execute format('select to_jsonb(b) from %s b where fID = $1%s for update', reg.fMaster::regclass,
                   case when reg.fTypeWhere is null then '' else ' and (' || reg.fTypeWhere || ')' end)
      into orig using inbillid;
    exit when orig is not null;
  end loop;
  if orig is null then
    raise exception '要冲销的单据不存在！';
  end if;
  if coalesce((orig->>'fsubmitflag')::int, 0) <> 1 then
    raise exception '未审核的单据不能冲销！';
  end if;
  if coalesce((orig->>'fcancelflag')::int, 0) = 1 then
    if coalesce((orig->>'fbecancel')::int, 0) = 1 then
      raise exception '该单据已被 % 单冲销，不能重复冲销！', btrim(orig->>'fcancelno');
    end if;
    raise exception '该单据是冲销 % 单的单据，不能再冲销！', btrim(orig->>'fcancelno');
  end if;
  if coalesce((orig->>'ffinishflag')::int, 0) = 1 then
    raise exception '已结单的单据不能冲销！';
  end if;

  m := reg.fMaster::regclass;
  -- local to the transaction; an error rolls it back with the rest, success clears it below
  perform set_config('tessor.counteract', 'on', true);
  outbillid := (select innumber from pGetInNumber(billtypeid));
  outbillno := (select outnumber from pGetOutNumber(billtypeid));

  select string_agg(', ' || quote_ident(attname), '' order by attnum) into cols
  from pg_attribute
  where attrelid = m and attnum > 0 and not attisdropped and attidentity = '' and attgenerated = ''
    and attname <> all (array['fid', 'fno', 'fdate', 'fmaker'] || fn_bill_stamp_columns());
  execute format('insert into %1$s (fID, fNO, fDate, fMaker, fSubmitFlag, fCancelFlag, fBeCancel%2$s) '
                 'select $1, $2, current_date, $3, 0, 0, 0%2$s from %1$s where fID = $4', m, coalesce(cols, ''))
    using outbillid, outbillno, who, inbillid;

  foreach l in array reg.fLines loop
    select string_agg(', ' || quote_ident(attname), '' order by attnum),
           string_agg(', ' || case when attname = any (reg.fNegate) then '-' else '' end || quote_ident(attname), ''
                      order by attnum)
      into lcols, lvals
    from pg_attribute
    where attrelid = l::regclass and attnum > 0 and not attisdropped and attidentity = '' and attgenerated = ''
      and attname <> 'fid';
    select string_agg(quote_ident(a.attname), ', ' order by k.n) into lorder
    from pg_index i
    cross join lateral unnest(i.indkey) with ordinality as k(attnum, n)
    join pg_attribute a on a.attrelid = i.indrelid and a.attnum = k.attnum
    where i.indrelid = l::regclass and i.indisprimary;
    execute format('insert into %1$s (fID%2$s) select $1%3$s from %1$s where fID = $2 order by %4$s',
                   l::regclass, coalesce(lcols, ''), coalesce(lvals, ''), coalesce(lorder, 'ctid'))
      using outbillid, inbillid;
  end loop;

  if reg.fReverseFn is not null then
    execute format('select %s($1, $2)', reg.fReverseFn) using inbillid, outbillid;
  end if;

  execute format('update %s set fSubmitFlag = 1, fSubmitDate = current_date, fSubmitUser = $1 where fID = $2', m)
    using who, outbillid;
  execute format('update %s set fCancelFlag = 1, fCancelDate = current_date, fCancelUser = $1, fCancelNO = $2, '
                 'fBeCancel = 0 where fID = $3', m)
    using who, btrim(orig->>'fno'), outbillid;
  execute format('update %s set fCancelFlag = 1, fCancelDate = current_date, fCancelUser = $1, fCancelNO = $2, '
                 'fBeCancel = 1 where fID = $3', m)
    using who, outbillno, inbillid;
  perform set_config('tessor.counteract', '', true);
end $$;

-- The registered families again: their line columns kept by the database, and the
-- trigger that runs postings.
select fn_bill_register(1, 'tSellOrder', array['tSellOrderSub'], 'V',
                        masterfree => array['fContractID'], linefree => array['fOutQty', 'fBackQty']);
select fn_bill_register(7, 'tContract', array['tContractSub'], 'V', masterfree => array['fOrderFlag']);

-- A change counter per table that the client's lookup lists read. A list remembers the
-- counters it was read at and is read again once one has moved on. The counter moves
-- with the writing transaction, so a reader sees it only together with the change.
--
-- Product and partner rows are also written by the postings of bills (current stock,
-- balances); those columns move no counter, so confirming bills does not make every
-- open window read its lists again.

create table tTableVersion (
  fTable   varchar(64) primary key,
  fVersion bigint not null default 0
);
comment on table tTableVersion is '数据表版本';

create function fn_table_version_bump() returns trigger
language plpgsql security definer set search_path = public, pg_temp as $$
begin
  insert into tTableVersion (fTable, fVersion) values (lower(TG_TABLE_NAME), 1)
  on conflict (fTable) do update set fVersion = tTableVersion.fVersion + 1;
  return null;
end $$;

create trigger t9_version after insert or delete or truncate
  or update of fCode, fName, fSpec, fColor, fLevel, fUnitsName, fPrePrice, fTypeID, fTypeCode, fStatus
  on tProduct for each statement execute function fn_table_version_bump();
create trigger t9_version after insert or delete or truncate
  or update of fCode, fName, fFullName, fAreaID, fAreaCode, fAddress, fTel, fFax, fRelation, fStatus
  on tCustomer for each statement execute function fn_table_version_bump();
create trigger t9_version after insert or delete or truncate
  or update of fCode, fName, fFullName, fAreaID, fAreaCode, fAddress, fTel, fFax, fRelation, fStatus
  on tProvider for each statement execute function fn_table_version_bump();

do $$
declare
  t text;
begin
  foreach t in array array['tEmployee', 'tEType', 'tDepartment', 'tStorage', 'tUnits', 'tArea',
                           'tProductType', 'tPType'] loop
    execute format('create trigger t9_version after insert or update or delete or truncate on %I '
                   'for each statement execute function fn_table_version_bump()', lower(t));
  end loop;
end $$;

insert into tTableVersion (fTable)
select lower(t) from unnest(array['tProduct', 'tCustomer', 'tProvider', 'tEmployee', 'tEType', 'tDepartment',
                                  'tStorage', 'tUnits', 'tArea', 'tProductType', 'tPType']) t;
