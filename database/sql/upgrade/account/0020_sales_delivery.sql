-- Partner accounts and the sales delivery and return bills.
--
-- Partner accounts. Each customer (provider) has one balance row in tAccountC
-- (tAccountP): what it owes (is owed), fPaySum, and its usable deposit, fRemain. The
-- row starts at the partner's opening columns (fOriginSum, fRemain) and moves only by
-- rows appended to the partner's ledger (tCustomerAccountIO, tProviderAccountIO), each
-- written in the transaction of the bill that caused it and carrying the balances after
-- it. A bill family states once what it moves:
--   select fn_account_register('tSellOut', 'C', 'fCustomerID', 'tSellOutSub', 1);
-- the sum over the lines of `amount` (default fQty * fUnitPrice), raising (+1) or
-- lowering (-1) the receivable or payable; rows meeting `cashwhere` are settled in cash:
-- the movement is entered as an increase and a decrease of the same amount.
-- As with stock, what a bill has posted follows its state: while it counts it has one
-- live posting; un-confirming appends the reversal of exactly its ledger rows; a
-- counteraction is the reversing bill's confirmation with negated lines.
--
-- Sales deliveries (销售出仓单, bill type 2) and returns (销售退货单, bill type 3), each
-- made against a sell order or directly for a customer (fOutType / fInType '1'); the
-- two kinds share a master and are read through their own views. A delivery takes its
-- lines out of fOutDepot, a return brings them into fInDepot at that storage's moving
-- average. Lines of a bill made against an order execute the order's lines: the
-- delivered quantity (fOutQty) may not pass the ordered one, the returned quantity
-- (fBackQty) may not pass the delivered one, also when a delivery is later taken back.
-- A delivery raises the customer's receivable by its amount; a return lowers it, or
-- with cash settlement (fPayType '1') leaves it as it was.

-- ---------------------------------------------------------------------------------
-- Partner accounts

create table tAccountC (
  fCustomerID integer primary key references tCustomer (fID) on delete cascade,
  fLastDate   timestamp(0),
  fPaySum     numeric(19,4) not null default 0,
  fRemain     numeric(19,4) not null default 0
);
comment on table tAccountC is '客户帐户';

create table tAccountP (
  fProviderID integer primary key references tProvider (fID) on delete cascade,
  fLastDate   timestamp(0),
  fPaySum     numeric(19,4) not null default 0,
  fRemain     numeric(19,4) not null default 0
);
comment on table tAccountP is '供应商帐户';

-- Registrations of the bill families that move partner accounts.
create table tAccountRegistration (
  fID        integer generated always as identity primary key,
  fMaster    varchar(63) not null unique,
  fSide      char(1) not null check (fSide in ('C', 'P')),
  fPartner   varchar(63) not null,   -- the master's partner column
  fLines     varchar(63) not null,
  fAmount    text not null,          -- the SQL expression of a line's amount, over l
  fDirection integer not null check (fDirection in (1, -1)),
  fCashWhere text,                   -- the SQL condition (our own text), over m, of cash settlement
  fName      varchar(50)             -- the ledger text; none: the bill type's name
);

-- One posting of a bill, or its reversal. A bill has at most one live posting.
create table tAccountPost (
  fID       integer generated always as identity primary key,
  fBillType integer not null,
  fMaster   varchar(63) not null,
  fBillID   integer not null,
  fReverses integer references tAccountPost (fID),
  fReversed smallint not null default 0 check (fReversed in (0, 1)),
  fDate     timestamp(0) not null
);
create unique index tAccountPost_live on tAccountPost (fMaster, fBillID) where fReverses is null and fReversed = 0;

create table tCustomerAccountIO (
  fID          integer generated always as identity primary key,
  fDate        timestamp(0) not null,
  fCustomerID  integer not null references tCustomer (fID),
  fType        integer,               -- the bill type
  fOrderNO     varchar(20),
  fDescription varchar(50),
  fIncSumPrice numeric(19,4) not null default 0,
  fDecSumPrice numeric(19,4) not null default 0,
  fPaySum      numeric(19,4) not null,
  fRemain      numeric(19,4) not null,
  fPostID      integer not null references tAccountPost (fID)
);
create index tCustomerAccountIO_period on tCustomerAccountIO (fCustomerID, fDate, fID);
create index tCustomerAccountIO_fPostID on tCustomerAccountIO (fPostID);
comment on table tCustomerAccountIO is '客户往来帐';

create table tProviderAccountIO (
  fID          integer generated always as identity primary key,
  fDate        timestamp(0) not null,
  fProviderID  integer not null references tProvider (fID),
  fType        integer,
  fOrderNO     varchar(20),
  fDescription varchar(50),
  fIncSumPrice numeric(19,4) not null default 0,
  fDecSumPrice numeric(19,4) not null default 0,
  fPaySum      numeric(19,4) not null,
  fRemain      numeric(19,4) not null,
  fPostID      integer not null references tAccountPost (fID)
);
create index tProviderAccountIO_period on tProviderAccountIO (fProviderID, fDate, fID);
create index tProviderAccountIO_fPostID on tProviderAccountIO (fPostID);
comment on table tProviderAccountIO is '供应商往来帐';

create function fn_accountio_append_only() returns trigger
language plpgsql as $$
begin
  raise exception '往来帐只能追加，不能修改或删除！';
end $$;
create trigger tr_accountio_append_only before update or delete on tCustomerAccountIO
  for each row execute function fn_accountio_append_only();
create trigger tr_accountio_no_truncate before truncate on tCustomerAccountIO
  for each statement execute function fn_accountio_append_only();
create trigger tr_accountio_append_only before update or delete on tProviderAccountIO
  for each row execute function fn_accountio_append_only();
create trigger tr_accountio_no_truncate before truncate on tProviderAccountIO
  for each statement execute function fn_accountio_append_only();

-- A partner's balance row follows the partner: made with it, moved by a change of its
-- opening columns (typed before the book takes effect).
create function fn_account_opening() returns trigger
language plpgsql security definer set search_path = public, pg_temp as $$
declare
  t constant text := case TG_TABLE_NAME when 'tcustomer' then 'tAccountC' else 'tAccountP' end;
  k constant text := case TG_TABLE_NAME when 'tcustomer' then 'fCustomerID' else 'fProviderID' end;
begin
  if TG_OP = 'INSERT' then
    execute format('insert into %s (%s, fPaySum, fRemain) values ($1, $2, $3) on conflict do nothing', t, k)
      using NEW.fID, coalesce(NEW.fOriginSum, 0), coalesce(NEW.fRemain, 0);
  elsif (NEW.fOriginSum, NEW.fRemain) is distinct from (OLD.fOriginSum, OLD.fRemain) then
    execute format('update %s set fPaySum = fPaySum + $2, fRemain = fRemain + $3 where %s = $1', t, k)
      using NEW.fID, coalesce(NEW.fOriginSum, 0) - coalesce(OLD.fOriginSum, 0),
            coalesce(NEW.fRemain, 0) - coalesce(OLD.fRemain, 0);
  end if;
  return null;
end $$;
create trigger t8_account after insert or update of fOriginSum, fRemain on tCustomer
  for each row execute function fn_account_opening();
create trigger t8_account after insert or update of fOriginSum, fRemain on tProvider
  for each row execute function fn_account_opening();

insert into tAccountC (fCustomerID, fPaySum, fRemain) select fID, fOriginSum, fRemain from tCustomer;
insert into tAccountP (fProviderID, fPaySum, fRemain) select fID, fOriginSum, fRemain from tProvider;

-- The balances of partner `cpid` (type 0 customer, 1 provider) before the movements
-- dated on or after `date`: after its last movement before then, or its opening.
create function pGetIniPrice(type integer, cpid integer, date timestamp)
returns table (fPaySum numeric(19,4), fRemain numeric(19,4))
language plpgsql stable as $$
begin
  if type = 0 then
    return query
      select coalesce(x.fPaySum, c.fOriginSum), coalesce(x.fRemain, c.fRemain)
      from tCustomer c
      left join lateral (select io.fPaySum, io.fRemain from tCustomerAccountIO io
                         where io.fCustomerID = c.fID and io.fDate < $3
                         order by io.fDate desc, io.fID desc limit 1) x on true
      where c.fID = $2;
  else
    return query
      select coalesce(x.fPaySum, p.fOriginSum), coalesce(x.fRemain, p.fRemain)
      from tProvider p
      left join lateral (select io.fPaySum, io.fRemain from tProviderAccountIO io
                         where io.fProviderID = p.fID and io.fDate < $3
                         order by io.fDate desc, io.fID desc limit 1) x on true
      where p.fID = $2;
  end if;
end $$;

-- Appends one movement of partner `partner` on `side` to its ledger under posting
-- `postid` and moves its balance row (locked first, made when missing).
create function fn_account_apply(postid integer, side char(1), partner integer, billtype integer, billno text,
                                 description text, incamt numeric, decamt numeric, remain numeric default 0)
  returns void
language plpgsql as $$
declare
  t constant text := case side when 'C' then 'tAccountC' else 'tAccountP' end;
  k constant text := case side when 'C' then 'fCustomerID' else 'fProviderID' end;
  io constant text := case side when 'C' then 'tCustomerAccountIO' else 'tProviderAccountIO' end;
  pay numeric;
  rem numeric;
begin
  execute format('insert into %s (%s) values ($1) on conflict do nothing', t, k) using partner;
  execute format('update %s set fPaySum = fPaySum + $2, fRemain = fRemain + $3 where %s = $1 '
                 'returning fPaySum, fRemain', t, k)
    into pay, rem using partner, incamt - decamt, remain;
  execute format('insert into %s (fDate, %s, fType, fOrderNO, fDescription, fIncSumPrice, fDecSumPrice, '
                 'fPaySum, fRemain, fPostID) values (clock_timestamp()::timestamp(0), $1, $2, left($3, 20), '
                 'left($4, 50), $5, $6, $7, $8, $9)', io, k)
    using partner, billtype, billno, description, incamt, decamt, pay, rem, postid;
end $$;

-- The posting of every bill that moves a partner account: brings what the bill has
-- posted in line with its state. Runs as the owner, so clerks move accounts only
-- through their bills.
create function fn_account_post(billtype integer, id integer, transition text) returns void
language plpgsql security definer set search_path = public, pg_temp as $$
declare
  reg record;
  kind char(1);
  bill jsonb;
  counts boolean;
  live integer;
  postid integer;
  amount numeric;
  cash boolean;
  d numeric;
  nm text;
  r record;
begin
  select a.*, b.fCancelKind as kind into reg from tAccountRegistration a join tBillTable b on b.fMaster = a.fMaster
  where b.fBillType = billtype order by b.fID limit 1;
  if not found then
    return;
  end if;
  kind := reg.kind;
  execute format('select to_jsonb(b) from %s b where fID = $1', reg.fMaster::regclass) into bill using id;
  if bill is null then
    return;
  end if;
  counts := fn_bill_flag(bill, 'fsubmitflag') = 1 and not (kind = 'V' and fn_bill_flag(bill, 'fcancelflag') = 1);
  select fID into live from tAccountPost
  where fMaster = reg.fMaster and fBillID = id and fReverses is null and fReversed = 0 for update;

  if counts and live is null then
    insert into tAccountPost (fBillType, fMaster, fBillID, fDate)
    values (billtype, reg.fMaster, id, localtimestamp(0)) returning fID into postid;
    execute format('select round(coalesce(sum(%s), 0), 2) from %s l where l.fID = $1',
                   reg.fAmount, reg.fLines::regclass)
      into amount using id;
    if amount = 0 or (bill->>lower(reg.fPartner)) is null then
      return;
    end if;
    if reg.fCashWhere is not null then
      execute format('select (%s) from %s m where m.fID = $1', reg.fCashWhere, reg.fMaster::regclass)
        into cash using id;
    end if;
    nm := coalesce(reg.fName, (select btrim(fName) from tBillType where fID = billtype));
    if coalesce(cash, false) then
      perform fn_account_apply(postid, reg.fSide, (bill->>lower(reg.fPartner))::integer, billtype,
                               btrim(bill->>'fno'), nm || '(现金)', abs(amount), abs(amount));
    else
      d := reg.fDirection * amount;
      perform fn_account_apply(postid, reg.fSide, (bill->>lower(reg.fPartner))::integer, billtype,
                               btrim(bill->>'fno'), nm, greatest(d, 0), greatest(-d, 0));
    end if;
  elsif not counts and live is not null then
    insert into tAccountPost (fBillType, fMaster, fBillID, fReverses, fDate)
    values (billtype, reg.fMaster, id, live, localtimestamp(0)) returning fID into postid;
    update tAccountPost set fReversed = 1 where fID = live;
    for r in execute format('select %s as partner, fType, fOrderNO, fDescription, fIncSumPrice, fDecSumPrice '
                            'from %s where fPostID = $1 order by fID desc',
                            case reg.fSide when 'C' then 'fCustomerID' else 'fProviderID' end,
                            case reg.fSide when 'C' then 'tCustomerAccountIO' else 'tProviderAccountIO' end)
             using live loop
      perform fn_account_apply(postid, reg.fSide, r.partner, r.fType, r.fOrderNO,
                               left(coalesce(r.fDescription, '') || '(弃审)', 50), r.fDecSumPrice, r.fIncSumPrice);
    end loop;
  end if;
end $$;

-- Declares that the registered bill table `master` moves the account of the partner in
-- its column `partner` on `side` ('C' customer, 'P' provider) by the sum over `lines`
-- of `amount`, raising it (`direction` 1) or lowering it (-1); see the head of this step.
create function fn_account_register(master text, side char(1), partner text, lines text, direction integer,
                                    amount text default 'l.fQty * l.fUnitPrice', cashwhere text default null,
                                    ledgername text default null) returns void
language plpgsql as $$
declare
  m constant regclass := master::regclass;
  l constant regclass := lines::regclass;
begin
  if not exists (select 1 from tBillTable where fMaster = m::text and l::text = any (fLines)) then
    raise exception 'line table % is not registered with bill table %', l, m;
  end if;
  if not lower(partner) = any (fn_bill_columns(m)) then
    raise exception 'bill table % has no column %', m, partner;
  end if;
  execute format('select (%s) from %s l limit 0', amount, l);
  if cashwhere is not null then
    execute format('select (%s) from %s m limit 0', cashwhere, m);
  end if;
  insert into tAccountRegistration (fMaster, fSide, fPartner, fLines, fAmount, fDirection, fCashWhere, fName)
  values (m::text, side, lower(partner), l::text, amount, direction, cashwhere, ledgername)
  on conflict (fMaster) do update
    set fSide = excluded.fSide, fPartner = excluded.fPartner, fLines = excluded.fLines, fAmount = excluded.fAmount,
        fDirection = excluded.fDirection, fCashWhere = excluded.fCashWhere, fName = excluded.fName;
  perform fn_bill_register_posting(m::text, 'fn_account_post');
end $$;

-- ---------------------------------------------------------------------------------
-- Sales deliveries and returns

create table tSellOut (
  fID         integer primary key,
  fNO         varchar(20) not null unique,
  fSOID       integer references tSellOrder (fID),
  fCustomerID integer not null references tCustomer (fID),
  fHandWorkNO varchar(20),
  fPaySum     numeric(19,4),
  fRemain     numeric(19,4),
  fOutDepot   integer not null references tStorage (fID),
  fOutType    char(1) not null default '0' check (fOutType in ('0', '1')),
  fSellDep    integer references tDepartment (fID),
  fDate       date not null default current_date,
  fSubmitFlag smallint not null default 0 check (fSubmitFlag in (0, 1)),
  fSubmitDate date,
  fSubmitUser varchar(20),
  fCancelFlag smallint not null default 0 check (fCancelFlag in (0, 1)),
  fCancelDate date,
  fCancelUser varchar(20),
  fCancelNO   varchar(20),
  fBeCancel   smallint not null default 0 check (fBeCancel in (0, 1)),
  fMaker      varchar(20),
  fShipper    varchar(50),
  fRemarks    varchar(100)
);
comment on table tSellOut is '销售出仓单';
create index tSellOut_fSOID on tSellOut (fSOID);
create index tSellOut_fCustomerID on tSellOut (fCustomerID);
create index tSellOut_fOutDepot on tSellOut (fOutDepot);
create index tSellOut_fSubmitFlag on tSellOut (fOutType, fSubmitFlag);

create table tSellOutSub (
  fSubID     integer generated always as identity primary key,
  fID        integer not null references tSellOut (fID) on delete cascade,
  fResID     integer not null references tProduct (fID),
  fSOSubID   integer references tSellOrderSub (fSubID),  -- the order line delivered, kept by the database
  fSOQty     numeric(10,2),
  fQty       numeric(10,2),
  fUnitPrice numeric(10,2),
  fPrePrice  numeric(10,2)
);
comment on table tSellOutSub is '销售出仓单';
create index tSellOutSub_fID on tSellOutSub (fID);
create index tSellOutSub_fResID on tSellOutSub (fResID);
create index tSellOutSub_fSOSubID on tSellOutSub (fSOSubID);

create table tSellBack (
  fID         integer primary key,
  fNO         varchar(20) not null unique,
  fSOID       integer references tSellOrder (fID),
  fCustomerID integer not null references tCustomer (fID),
  fHandWorkNO varchar(20),
  fPaySum     numeric(19,4),
  fRemain     numeric(19,4),
  fInDepot    integer not null references tStorage (fID),
  fInType     char(1) not null default '0' check (fInType in ('0', '1')),
  fPayType    char(1) not null default '0' check (fPayType in ('0', '1')),
  fSellDep    integer references tDepartment (fID),
  fDate       date not null default current_date,
  fSubmitFlag smallint not null default 0 check (fSubmitFlag in (0, 1)),
  fSubmitDate date,
  fSubmitUser varchar(20),
  fCancelFlag smallint not null default 0 check (fCancelFlag in (0, 1)),
  fCancelDate date,
  fCancelUser varchar(20),
  fCancelNO   varchar(20),
  fBeCancel   smallint not null default 0 check (fBeCancel in (0, 1)),
  fMaker      varchar(20),
  fConsignee  varchar(50),
  fRemarks    varchar(100)
);
comment on table tSellBack is '销售退货单';
create index tSellBack_fSOID on tSellBack (fSOID);
create index tSellBack_fCustomerID on tSellBack (fCustomerID);
create index tSellBack_fInDepot on tSellBack (fInDepot);
create index tSellBack_fSubmitFlag on tSellBack (fInType, fSubmitFlag);

create table tSellBackSub (
  fSubID     integer generated always as identity primary key,
  fID        integer not null references tSellBack (fID) on delete cascade,
  fResID     integer not null references tProduct (fID),
  fSOSubID   integer references tSellOrderSub (fSubID),  -- the order line returned, kept by the database
  fSOQty     numeric(10,2),
  fQty       numeric(10,2),
  fUnitPrice numeric(10,2),
  fPrePrice  numeric(10,2)
);
comment on table tSellBackSub is '销售退货单';
create index tSellBackSub_fID on tSellBackSub (fID);
create index tSellBackSub_fResID on tSellBackSub (fResID);
create index tSellBackSub_fSOSubID on tSellBackSub (fSOSubID);

-- each window reads and writes its own kind
create view vSellOut as select * from tSellOut where fOutType = '0' with local check option;
create view vCustomerOut as select * from tSellOut where fOutType = '1' with local check option;
create view vSellBack as select * from tSellBack where fInType = '0' with local check option;
create view vCustomerBack as select * from tSellBack where fInType = '1' with local check option;

-- A bill made against an order needs an open order (locked against un-confirming until
-- the transaction ends), takes the order's customer, and keeps its order while it has
-- lines. A reversing bill copies its original as it is. Argument: the kind column.
create function fn_sellbill_check() returns trigger
language plpgsql as $$
declare
  direct constant boolean := (to_jsonb(NEW) ->> TG_ARGV[0]) = '1';
begin
  if current_setting('tessor.counteract', true) = 'on' then
    return NEW;
  end if;
  if direct then
    if NEW.fSOID is not null then
      raise exception '客户直接出仓或退货的单据不能指定销售订单！';
    end if;
    return NEW;
  end if;
  if NEW.fSOID is null then
    raise exception '请指定销售订单！' using errcode = '23502';
  end if;
  if TG_OP = 'UPDATE' and NEW.fSOID is distinct from OLD.fSOID then
    if exists (select 1 from tSellOutSub where fID = NEW.fID and TG_TABLE_NAME = 'tsellout')
       or exists (select 1 from tSellBackSub where fID = NEW.fID and TG_TABLE_NAME = 'tsellback') then
      raise exception '该单已有明细，不能更改销售单号';
    end if;
  end if;
  if TG_OP = 'INSERT' or NEW.fSOID is distinct from OLD.fSOID or NEW.fCustomerID is distinct from OLD.fCustomerID then
    if TG_OP = 'INSERT' or NEW.fSOID is distinct from OLD.fSOID then
      perform fn_sellorder_check_working(NEW.fSOID);
    end if;
    NEW.fCustomerID := (select fCustomerID from tSellOrder where fID = NEW.fSOID);
  end if;
  return NEW;
end $$;

create trigger t0_order before insert or update of fSOID, fCustomerID, fOutType on tSellOut
  for each row execute function fn_sellbill_check('fouttype');
create trigger t0_order before insert or update of fSOID, fCustomerID, fInType on tSellBack
  for each row execute function fn_sellbill_check('fintype');
create trigger t1_required before insert or update on tSellOut
  for each row execute function fn_require('fcustomerid', '请指定客户！', 'foutdepot', '请指定出货仓库！');
create trigger t1_required before insert or update on tSellBack
  for each row execute function fn_require('fcustomerid', '请指定客户！', 'findepot', '请指定收货仓库！');

-- A line of a bill made against an order executes the first line of the order with its
-- product (or the one it names, when that carries the product); a product not on the
-- order is refused. Lines of direct bills execute nothing. Argument: the master.
create function fn_sellbill_line_check() returns trigger
language plpgsql as $$
declare
  so integer;
begin
  execute format('select fSOID from %s where fID = $1', TG_ARGV[0]::regclass) into so using NEW.fID;
  if so is null then
    NEW.fSOSubID := null;
    return NEW;
  end if;
  if NEW.fSOSubID is null
     or not exists (select 1 from tSellOrderSub where fSubID = NEW.fSOSubID and fID = so and fResID = NEW.fResID) then
    NEW.fSOSubID := (select fSubID from tSellOrderSub where fID = so and fResID = NEW.fResID order by fSubID limit 1);
    if NEW.fSOSubID is null then
      raise exception '销售订单中无此产品！';
    end if;
  end if;
  return NEW;
end $$;

create trigger t0_order_line before insert or update of fID, fResID, fSOSubID on tSellOutSub
  for each row execute function fn_sellbill_line_check('tSellOut');
create trigger t0_order_line before insert or update of fID, fResID, fSOSubID on tSellBackSub
  for each row execute function fn_sellbill_line_check('tSellBack');

-- An order line never shows more returned than delivered: taking a delivery back (un-
-- confirming or counteracting it) is refused while its goods stand returned.
create function fn_sellorder_line_back_check() returns trigger
language plpgsql as $$
begin
  if NEW.fBackQty > NEW.fOutQty then
    raise exception '销售订单 % 的产品“%”已退货 %，出仓数量不能少于退货数量，请先弃审或冲销退货单！',
      (select btrim(fNO) from tSellOrder where fID = NEW.fID),
      (select btrim(fCode) from tProduct where fID = NEW.fResID),
      trim_scale(NEW.fBackQty) using errcode = '23514';
  end if;
  return null;
end $$;
create trigger t5_back_check after update of fOutQty, fBackQty on tSellOrderSub
  for each row when (NEW.fBackQty > NEW.fOutQty and NEW.fOutQty < OLD.fOutQty) execute function fn_sellorder_line_back_check();

select fn_bill_register(2, 'tSellOut', array['tSellOutSub'], 'C', linefree => array['fSOSubID']);
select fn_bill_register(3, 'tSellBack', array['tSellBackSub'], 'C', linefree => array['fSOSubID']);

select fn_bill_register_line_source('tSellOutSub', 'fSOSubID', 'tSellOrderSub',
         donecolumn => 'fOutQty', limitcolumn => 'fQty', caption => '销售出仓单');
select fn_bill_register_line_source('tSellBackSub', 'fSOSubID', 'tSellOrderSub',
         donecolumn => 'fBackQty', limitcolumn => 'fOutQty', caption => '销售退货单');

-- An order stays confirmed and open while deliveries or returns that are not
-- counteracted refer to it.
select fn_bill_register_use('tSellOrder', 'tSellOut', 'fSOID', '销售出仓单', 'fCancelFlag = 0');
select fn_bill_register_use('tSellOrder', 'tSellBack', 'fSOID', '销售退货单', 'fCancelFlag = 0');

select fn_stock_register('tSellOut', 'tSellOutSub', 'out', 'fOutDepot');
select fn_stock_register('tSellBack', 'tSellBackSub', 'in', 'fInDepot');

select fn_account_register('tSellOut', 'C', 'fCustomerID', 'tSellOutSub', 1);
select fn_account_register('tSellBack', 'C', 'fCustomerID', 'tSellBackSub', -1, cashwhere => 'm.fPayType = ''1''');

-- The query windows confirm back and counteract too.
insert into tBillRight (fBillType, fFunctionID)
select v.b, v.f from (values (2, 212), (2, 214), (3, 213), (3, 215)) as v(b, f)
where exists (select 1 from tFunction where fID = v.f)
on conflict do nothing;

-- The client reads the accounts and registrations and writes none of them; it runs the
-- posting through its bills' triggers.
do $$
begin
  execute format('create or replace function fn_client_readonly() returns text[] language sql immutable as %L',
                 format('select %L::text[]', array(select distinct x from unnest(fn_client_readonly() ||
                   array['taccountc', 'taccountp', 'taccountpost', 'taccountregistration', 'tcustomeraccountio',
                         'tprovideraccountio']) x order by 1)));
  execute format('create or replace function fn_client_definers() returns text[] language sql immutable as %L',
                 format('select %L::text[]', array(select distinct x from unnest(fn_client_definers() ||
                   array['fn_account_post']) x order by 1)));
end $$;

select fn_grant_client();
