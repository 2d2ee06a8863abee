-- Bills: the bill types with their number prefixes, the numbering procedures, the
-- registry through which each bill family plugs in its tables, the guards all bills
-- share, and the counteract procedure.
--
-- A bill family plugs in with one call after creating its tables:
--   select fn_bill_register(billtype, 'tMaster', array['tMasterSub'], 'C' | 'V' | 'N',
--            masterfree => array[...], linefree => array[...], negate => array['fQty'],
--            reversefn => 'fn_xxx_reverse');
-- and a table that refers to bills (and so must keep them confirmed) with
--   select fn_bill_register_use('tMaster', 'tReferringTable', 'fColumn', '单据名称', 'condition');
--
-- Version 2 added postings on the bills' flag transitions and links from executing
-- lines to the lines they execute: see ../upgrade/account/0002_bill_postings_lookup_counters.sql.

-- ---------------------------------------------------------------------------------
-- Bill types and numbering

-- The counters are sequences, not the fInNumber/fOutNumber columns: a counter row
-- would stay locked until the drawing transaction ends, so one client with an open
-- transaction would stall every other client's numbering. nextval never waits and is
-- never rolled back (gaps are allowed). fInNumber/fOutNumber stay for the catalogue.
create table tBillType (
  fID          integer primary key check (fID between 1 and 99),
  fCode        varchar(10) not null,
  fName        varchar(50) not null,
  fInNumber    integer not null default 0,
  fOutNumber   integer not null default 0,
  fDefBeginDep integer,
  fDefEndDep   integer,
  fInSeq       varchar(63) not null,  -- sequence of internal IDs, shared by bill types with one master table
  fOutSeq      varchar(63) not null   -- sequence of visible numbers, one per bill type
);

do $$
begin
  for t in 1..25 loop
    if t <> 11 then
      execute format('create sequence seq_billin_%s as integer', t);
    end if;
    -- prefix (4) + date (8) + serial (at most 8) keeps a number within 20 characters
    execute format('create sequence seq_billout_%s as integer maxvalue 99999999', t);
  end loop;
end $$;

insert into tBillType (fID, fCode, fName, fInSeq, fOutSeq)
select v.id, v.code, v.name,
       'seq_billin_' || case when v.id = 11 then 10 else v.id end,  -- issues and supplementary issues share tTakeMateriel
       'seq_billout_' || v.id
from (values
  (1, 'XD', '销售订单'),
  (2, 'XC', '销售出仓单'),
  (3, 'XT', '销售退货单'),
  (4, 'CD', '采购订单'),
  (5, 'CR', '采购入仓单'),
  (6, 'CT', '采购退货单'),
  (7, 'HT', '合同'),
  (8, 'YC', '移仓单'),
  (9, 'PD', '盘点单'),
  (10, 'LL', '生产领料单'),
  (11, 'BL', '补料单'),
  (12, 'HL', '生产回料单'),
  (13, 'ZH', '形态转换单'),
  (14, 'SC', '生产单'),
  (15, 'FK', '付款单'),
  (16, 'SK', '收款单'),
  (17, 'QG', '请购单'),
  (18, 'SR', '生产入仓单'),
  (19, 'SZ', '生产转换单'),
  (20, 'GF', '供应商费用单'),
  (21, 'KF', '客户费用单'),
  (22, 'WR', '物料入仓单'),
  (23, 'WC', '物料出仓单'),
  (24, 'ZL', '质量记录单'),
  (25, 'LZ', '产品流转卡')
) as v(id, code, name);

-- Only the prefixes are edited; the rows themselves are fixed.
create function fn_billtype_check() returns trigger
language plpgsql as $$
begin
  if TG_OP = 'DELETE' then
    raise exception '单据类型不能删除！';
  end if;
  if TG_OP = 'INSERT' then
    raise exception '不能增加单据类型！';
  end if;
  if NEW.fID <> OLD.fID or NEW.fInSeq <> OLD.fInSeq or NEW.fOutSeq <> OLD.fOutSeq then
    raise exception '单据类型的编号不能修改！';
  end if;
  NEW.fCode := btrim(NEW.fCode);
  if coalesce(NEW.fCode, '') = '' then
    raise exception '单据编码不能为空，请重新输入！';
  end if;
  if char_length(NEW.fCode) > 4 then
    raise exception '单据编码的最大长度为4位';
  end if;
  -- numbers are searched with like patterns and typed between quotes
  if NEW.fCode ~ '[%_''"[:space:]]' then
    raise exception '单据编码不能含有空格、引号、%% 或 _ ！';
  end if;
  return NEW;
end $$;

create trigger tr_billtype_check before insert or update or delete on tBillType
  for each row execute function fn_billtype_check();

-- ---------------------------------------------------------------------------------
-- Registry of bill tables

-- One row per bill type and master table. fCancelKind: 'C' counteracted by a
-- reversing bill (pCounteractBill), 'V' voided by setting the flags, 'N' neither.
create table tBillTable (
  fID         integer generated always as identity primary key,
  fBillType   integer not null references tBillType(fID),
  fMaster     varchar(63) not null,
  fLines      varchar(63)[] not null default '{}',
  fCancelKind char(1) not null default 'C' check (fCancelKind in ('C', 'V', 'N')),
  fNegate     varchar(63)[] not null default '{fqty}',  -- line columns negated on the reversing bill
  fReverseFn  varchar(127),                             -- run as fn(original fID, reversing fID) before the reversing bill is confirmed
  unique (fBillType, fMaster)
);

-- Tables whose rows use bills: while such a row refers to a bill, the bill can be
-- neither un-confirmed nor voided (rows matching fCondition count) nor deleted (any row).
create table tBillUse (
  fID        integer generated always as identity primary key,
  fMaster    varchar(63) not null,  -- the bill table whose rows are used
  fTable     varchar(63) not null,  -- the table using them
  fColumn    varchar(63) not null,  -- its column holding the bill's fID
  fCondition text,                  -- SQL condition on fTable's rows that count (our own text), null for all
  fCaption   varchar(50) not null,  -- what the user reads, e.g. 销售出仓单
  unique (fMaster, fTable, fColumn)
);

-- Lower-case names of the live columns of a table.
create function fn_bill_columns(rel regclass) returns text[]
language sql stable as $$
  select coalesce(array_agg(attname::text order by attnum), '{}')
  from pg_attribute
  where attrelid = rel and attnum > 0 and not attisdropped
$$;

-- The columns that record the life of a bill rather than its content.
create function fn_bill_stamp_columns() returns text[]
language sql immutable as $$
  select array['fsubmitflag', 'fsubmitdate', 'fsubmituser',
               'fcancelflag', 'fcanceldate', 'fcanceluser', 'fcancelno', 'fbecancel',
               'ffinishflag', 'ffinishdate', 'ffinishuser',
               'fbeginflag', 'fbegindate', 'fendflag', 'fenddate']
$$;

-- ---------------------------------------------------------------------------------
-- Guards

-- Before insert, update or delete of a bill header. Arguments: the cancel kind
-- ('C', 'V' or 'N'), then the header columns the database itself maintains (lower
-- case), which may change on a confirmed bill.
create function fn_bill_guard_master() returns trigger
language plpgsql as $$
declare
  kind constant char(1) := TG_ARGV[0];
  free constant text[] := coalesce(TG_ARGV[1:TG_NARGS - 1], '{}');
  verb constant text := case kind when 'V' then '作废' else '冲销' end;
  o jsonb;
  n jsonb;
  osub int; nsub int; ocan int; ncan int; ofin int; nfin int;
  usedby text;
begin
  if TG_OP = 'INSERT' then
    n := to_jsonb(NEW);
    if coalesce((n->>'fsubmitflag')::int, 0) <> 0 or coalesce((n->>'fcancelflag')::int, 0) <> 0
       or coalesce((n->>'ffinishflag')::int, 0) <> 0 then
      -- what a confirmation does happens on the transition; a bill is saved first
      raise exception '新单据须先保存为未审核单据，再审核！';
    end if;
    return NEW;
  end if;

  o := to_jsonb(OLD);
  osub := coalesce((o->>'fsubmitflag')::int, 0);
  ocan := coalesce((o->>'fcancelflag')::int, 0);
  ofin := coalesce((o->>'ffinishflag')::int, 0);

  if TG_OP = 'DELETE' then
    if osub = 1 then
      raise exception '已审核的单据不能删除！';
    end if;
    usedby := fn_bill_in_use(TG_RELID, OLD.fID, true);
    if usedby is not null then
      raise exception '该单据已被%使用，不能删除！', usedby;
    end if;
    return OLD;
  end if;

  n := to_jsonb(NEW);
  nsub := coalesce((n->>'fsubmitflag')::int, 0);
  ncan := coalesce((n->>'fcancelflag')::int, 0);
  nfin := coalesce((n->>'ffinishflag')::int, 0);

  if NEW.fID is distinct from OLD.fID then
    raise exception '单据内码不能修改！';
  end if;
  if ocan = 1 and ncan = 0 then
    raise exception '已%的单据不能恢复！', verb;
  end if;
  if ofin = 1 and nfin = 0 then
    raise exception '已结单的单据不能恢复！';
  end if;
  if ocan = 1 and (n->'fcancelno' is distinct from o->'fcancelno' or n->'fbecancel' is distinct from o->'fbecancel') then
    raise exception '冲销信息不能修改！';
  end if;

  if ncan = 1 and ocan = 0 then
    if kind = 'N' then
      raise exception '该单据不能作废或冲销！';
    end if;
    if nsub = 0 then
      raise exception '未审核的单据不能%！', verb;
    end if;
    if ofin = 1 then
      raise exception '已结单的单据不能%！', verb;
    end if;
    if kind = 'C' and coalesce(current_setting('tessor.counteract', true), '') <> 'on' then
      raise exception '请用冲销功能冲销单据！';
    end if;
    if kind = 'V' then
      usedby := fn_bill_in_use(TG_RELID, NEW.fID);
      if usedby is not null then
        raise exception '该单据已被%使用，不能作废！', usedby;
      end if;
    end if;
  end if;

  if nfin = 1 and ofin = 0 then
    if nsub = 0 then
      raise exception '未审核的单据不能结单！';
    end if;
    if ncan = 1 then
      raise exception '已%的单据不能结单！', verb;
    end if;
  end if;

  if osub = 1 and nsub = 0 then
    if ocan = 1 then
      raise exception '已%的单据不能弃审！', verb;
    end if;
    if ofin = 1 then
      raise exception '已结单的单据不能弃审！';
    end if;
    usedby := fn_bill_in_use(TG_RELID, OLD.fID);
    if usedby is not null then
      raise exception '该单据已被%使用，不能弃审！', usedby;
    end if;
  end if;

  -- a confirmed bill changes only by its stamps and what the database maintains
  if osub = 1 and (o - fn_bill_stamp_columns() - free) <> (n - fn_bill_stamp_columns() - free) then
    raise exception '已审核的单据不能修改！';
  end if;
  return NEW;
end $$;

-- Before insert, update or delete of a bill line. Arguments: the master table, then
-- the line columns the database itself maintains (lower case).
create function fn_bill_guard_lines() returns trigger
language plpgsql as $$
declare
  master constant regclass := TG_ARGV[0]::regclass;
  free constant text[] := coalesce(TG_ARGV[1:TG_NARGS - 1], '{}');
  confirmed int;
begin
  if TG_OP = 'UPDATE' then
    if NEW.fID = OLD.fID and (to_jsonb(NEW) - free) = (to_jsonb(OLD) - free) then
      return NEW;
    end if;
  end if;
  -- share-locking the header keeps a confirmation from slipping in between
  if TG_OP in ('UPDATE', 'DELETE') then
    execute format('select fSubmitFlag from %s where fID = $1 for share', master) into confirmed using OLD.fID;
    if confirmed = 1 then
      if TG_OP = 'DELETE' then
        raise exception '已审核的单据不能删除明细！';
      end if;
      raise exception '已审核的单据不能修改明细！';
    end if;
  end if;
  if TG_OP = 'INSERT' or (TG_OP = 'UPDATE' and NEW.fID <> OLD.fID) then
    execute format('select fSubmitFlag from %s where fID = $1 for share', master) into confirmed using NEW.fID;
    if confirmed = 1 then
      raise exception '已审核的单据不能增加明细！';
    end if;
  end if;
  if TG_OP = 'DELETE' then
    return OLD;
  end if;
  return NEW;
end $$;

-- The first row that uses the bill `id` of `master`, as the user reads it (its kind
-- and number), or null. `anyrow` counts every referring row, ignoring the conditions.
create function fn_bill_in_use(master regclass, id integer, anyrow boolean default false) returns text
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
  return null;
end $$;

-- Locks the bill `id` of `master` against un-confirming and voiding until the
-- calling transaction ends, and refuses it unless it is confirmed, not voided or
-- counteracted and not finished. Tables that come to refer to a bill call it.
create function fn_bill_check_open(master regclass, id integer, caption text) returns void
language plpgsql as $$
declare
  b jsonb;
begin
  execute format('select to_jsonb(b) from %s b where fID = $1 for share', master) into b using id;
  if b is null then
    raise exception '%不存在！', caption;
  end if;
  if coalesce((b->>'fsubmitflag')::int, 0) <> 1 or coalesce((b->>'fcancelflag')::int, 0) <> 0
     or coalesce((b->>'ffinishflag')::int, 0) <> 0 then
    raise exception '% % 未审核、已作废或已结单！', caption, coalesce(btrim(b->>'fno'), '');
  end if;
end $$;

-- ---------------------------------------------------------------------------------
-- Registration

-- Plugs a bill table (and its line tables) into numbering, counteraction and the guards.
-- Call it again to change a registration; it replaces the guard triggers.
create function fn_bill_register(billtype integer, master text, lines text[] default '{}',
                                 cancelkind char(1) default 'C', masterfree text[] default '{}',
                                 linefree text[] default '{}', negate text[] default '{fQty}',
                                 reversefn text default null) returns void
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

  insert into tBillTable (fBillType, fMaster, fLines, fCancelKind, fNegate, fReverseFn)
  values (billtype, m::text, array(select x::regclass::text from unnest(lines) x), cancelkind,
          array(select lower(x) from unnest(negate) x), fn)
  on conflict (fBillType, fMaster) do update
    set fLines = excluded.fLines, fCancelKind = excluded.fCancelKind,
        fNegate = excluded.fNegate, fReverseFn = excluded.fReverseFn;
end $$;

-- Records that `usedby`.`usecolumn` refers to rows of the bill table `master`.
create function fn_bill_register_use(master text, usedby text, usecolumn text, caption text,
                                     condition text default null) returns void
language plpgsql as $$
begin
  if not lower(usecolumn) = any (fn_bill_columns(usedby::regclass)) then
    raise exception 'table % has no column %', usedby, usecolumn;
  end if;
  insert into tBillUse (fMaster, fTable, fColumn, fCondition, fCaption)
  values (master::regclass::text, usedby::regclass::text, lower(usecolumn), condition, caption)
  on conflict (fMaster, fTable, fColumn) do update
    set fCondition = excluded.fCondition, fCaption = excluded.fCaption;
end $$;

-- ---------------------------------------------------------------------------------
-- Numbering procedures

-- The next internal ID of a bill of `billtype`: unique per master table (bill types
-- that share a master share the series), never handed out twice.
create function pGetInNumber(billtype integer, out innumber integer)
language plpgsql as $$
declare
  seq text;
  r record;
  taken boolean;
begin
  select fInSeq into seq from tBillType where fID = billtype;
  if not found then
    raise exception '单据类型 % 不存在！', billtype;
  end if;
  loop
    innumber := nextval(seq::regclass);
    taken := false;
    -- an ID already present (rows written without the procedure) is skipped
    for r in select distinct t.fMaster from tBillTable t join tBillType b on b.fID = t.fBillType
             where b.fInSeq = seq loop
      execute format('select exists (select 1 from %s where fID = $1)', r.fMaster::regclass) into taken using innumber;
      exit when taken;
    end loop;
    exit when not taken;
  end loop;
end $$;

-- The next visible number of a bill of `billtype`: prefix, today as YYYYMMDD and a
-- serial of at least four digits that never repeats within the bill type.
create function pGetOutNumber(billtype integer, out outnumber varchar(50))
language plpgsql as $$
declare
  prefix text;
  seq text;
  serial text;
  r record;
  taken boolean;
begin
  select fCode, fOutSeq into prefix, seq from tBillType where fID = billtype;
  if not found then
    raise exception '单据类型 % 不存在！', billtype;
  end if;
  loop
    serial := nextval(seq::regclass)::text;
    -- lpad would cut serials beyond four digits
    outnumber := btrim(prefix) || to_char(current_date, 'YYYYMMDD') || repeat('0', 4 - length(serial)) || serial;
    taken := false;
    -- a changed prefix could meet an older number
    for r in select fMaster from tBillTable where fBillType = billtype loop
      execute format('select exists (select 1 from %s where fNO = $1)', r.fMaster::regclass) into taken using outnumber;
      exit when taken;
    end loop;
    exit when not taken;
  end loop;
end $$;

-- ---------------------------------------------------------------------------------
-- Counteraction

-- Makes the reversing bill of bill `inbillid` of type `billtypeid` and stamps both,
-- all in the caller's transaction: the reversing bill copies the header and the lines
-- (the registered line columns negated), runs the family's reverse function, is
-- confirmed (the transition the family's triggers act on) and stamped with the
-- original's number; the original is stamped with the reversing bill's number. The
-- guard lets counteract stamps be set only from here (tessor.counteract).
create function pCounteractBill(billtypeid integer, inbillid integer, canceluser varchar(20),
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
    execute format('select to_jsonb(b) from %s b where fID = $1 for update', reg.fMaster::regclass)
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
