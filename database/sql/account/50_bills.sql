-- Bills: the bill types with their number prefixes, the numbering procedures, the
-- registry through which each bill family plugs in its tables, the guards all bills
-- share, the postings run on the bills' flag transitions, the links from executing
-- lines to the lines they execute, and the counteract procedure.
--
-- A bill family plugs in with one call after creating its tables:
--   select fn_bill_register(billtype, 'tMaster', array['tMasterSub'], 'C' | 'V' | 'N',
--            masterfree => array[...], linefree => array[...], negate => array['fQty'],
--            reversefn => 'fn_xxx_reverse', typewhere => 'fType = ''1''');
-- and a table that refers to bills (and so must keep them confirmed) with
--   select fn_bill_register_use('tMaster', 'tReferringTable', 'fColumn', '单据名称', 'condition');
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
  fLineFree   varchar(63)[] not null default '{}',      -- line columns the database maintains
  fTypeWhere  text,  -- where bill types share a master, the condition (our own text) on its rows of this type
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

-- Postings of a master table, run in fID order on its flag transitions as
-- fFunction(bill type, fID, transition).
create table tBillPosting (
  fID       integer generated always as identity primary key,
  fMaster   varchar(63) not null,
  fFunction varchar(127) not null,
  unique (fMaster, fFunction)
);

-- Executing lines and the source lines they execute (see the head of this file).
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
-- and number), or null: rows of the tables registered with fn_bill_register_use, then
-- bills whose lines execute its lines. `anyrow` counts every referring row, ignoring
-- the conditions (for lines: that the executing bill is not voided or counteracted).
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
-- Postings and line sources

-- A 0/1 flag of a bill row; a bill table without the column reads 0.
create function fn_bill_flag(bill jsonb, col text) returns integer
language sql immutable as $$
  select coalesce((bill->>col)::int, 0)
$$;

-- The bill type of the bill `id` of `master`: the master's one registered type, or
-- where several share it, the first whose condition the row meets.
create function fn_bill_type_of(master regclass, id integer) returns integer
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
-- the head of this file. Source lines are updated in key order, so that two bills
-- taking from the same lines cannot deadlock.
create function fn_bill_take_sources(master regclass, id integer, direction integer) returns void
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
create function fn_bill_post() returns trigger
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

-- ---------------------------------------------------------------------------------
-- Registration

-- Plugs a bill table (and its line tables) into numbering, counteraction and the guards.
-- Call it again to change a registration; it replaces the guard triggers.
create function fn_bill_register(billtype integer, master text, lines text[] default '{}',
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

-- Declares `posting` (a function (billtype integer, id integer, transition text)) as a
-- posting of the registered bill table `master`. Postings run in the order they were
-- first declared.
create function fn_bill_register_posting(master text, posting text) returns void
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
create function fn_bill_register_line_source(lines text, sourcecolumn text, source text, donecolumn text,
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
