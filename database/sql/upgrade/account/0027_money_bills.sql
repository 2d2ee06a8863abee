-- Money bills: receipts from customers (收款单, bill type 16) and payments to providers
-- (付款单, 15), charges to customers (客户费用单, 21) and from providers (供应商费用单, 20).
-- Each is a header only, confirmed once, and posts to the partner's account when
-- confirmed:
--   a receipt (payment) lowers the receivable (payable) by the part that settles it,
--   fPaySum, which may not pass what is outstanding then; what is received (paid) beyond
--   it, fSum - fPaySum, raises the usable deposit, and drawing on the deposit (a settled
--   part above the amount received) lowers it, never below nothing; an advance receipt
--   (fPayType '1') settles nothing. The bill's fRemain keeps the deposit after it.
--   a charge raises the receivable (payable) by its amount.
-- Confirming a receipt or payment stamps the partner's last receipt (payment) date.
--
-- The partner-account engine learns header bills (amounts over the master, no lines),
-- and the deposit side of a movement and its reversal (each ledger row keeps its deposit
-- change).

-- ---------------------------------------------------------------------------------
-- The engine

alter table tCustomerAccountIO add column fRemainSum numeric(19,4) not null default 0;  -- change of the deposit
alter table tProviderAccountIO add column fRemainSum numeric(19,4) not null default 0;

alter table tAccountRegistration
  alter column fLines drop not null,        -- none: a header bill, its amounts over m
  add column fRemainAmount text,            -- the SQL expression of the deposit change, over m
  add column fSettles boolean not null default false,  -- the decrease may not pass what is outstanding
  add column fResult varchar(63),           -- the master column that keeps the deposit after the bill
  add column fStampLast boolean not null default false;  -- the bill stamps the partner's fLastDate

-- Appends one movement of partner `partner` on `side` to its ledger under posting
-- `postid` and moves its balance row (locked first, made when missing). The usable
-- deposit never goes below nothing by a movement that lowers it. Returns the deposit after.
drop function fn_account_apply(integer, char, integer, integer, text, text, numeric, numeric, numeric);
create function fn_account_apply(postid integer, side char(1), partner integer, billtype integer, billno text,
                                 description text, incamt numeric, decamt numeric, remain numeric default 0)
  returns numeric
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
  if remain < 0 and rem < 0 then
    raise exception '%“%”的可用%只有 %，不能使用 %！',
      case side when 'C' then '客户' else '供应商' end,
      (select btrim(fCode) from tCustomer where fID = partner and side = 'C'
       union all select btrim(fCode) from tProvider where fID = partner and side = 'P'),
      case side when 'C' then '定金' else '订金' end, trim_scale(round(rem - remain, 2)), trim_scale(round(-remain, 2))
      using errcode = '23514';
  end if;
  execute format('insert into %s (fDate, %s, fType, fOrderNO, fDescription, fIncSumPrice, fDecSumPrice, '
                 'fPaySum, fRemain, fRemainSum, fPostID) values (clock_timestamp()::timestamp(0), $1, $2, left($3, 20), '
                 'left($4, 50), $5, $6, $7, $8, $9, $10)', io, k)
    using partner, billtype, billno, description, incamt, decamt, pay, rem, remain, postid;
  return rem;
end $$;

-- The posting of every bill that moves a partner account: brings what the bill has
-- posted in line with its state. Runs as the owner, so clerks move accounts only
-- through their bills.
create or replace function fn_account_post(billtype integer, id integer, transition text) returns void
language plpgsql security definer set search_path = public, pg_temp as $$
declare
  reg record;
  kind char(1);
  bill jsonb;
  counts boolean;
  live integer;
  postid integer;
  partner integer;
  amount numeric;
  remain numeric := 0;
  outstanding numeric;
  after numeric;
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
  partner := (bill->>lower(reg.fPartner))::integer;

  if counts and live is null then
    insert into tAccountPost (fBillType, fMaster, fBillID, fDate)
    values (billtype, reg.fMaster, id, localtimestamp(0)) returning fID into postid;
    if reg.fLines is null then
      execute format('select round(coalesce(%s, 0), 2), round(coalesce(%s, 0), 2) from %s m where m.fID = $1',
                     reg.fAmount, coalesce(reg.fRemainAmount, '0'), reg.fMaster::regclass)
        into amount, remain using id;
    else
      execute format('select round(coalesce(sum(%s), 0), 2) from %s l where l.fID = $1',
                     reg.fAmount, reg.fLines::regclass)
        into amount using id;
    end if;
    if partner is null then
      return;
    end if;
    if reg.fStampLast then
      execute format('insert into %s (%s) values ($1) on conflict do nothing',
                     case reg.fSide when 'C' then 'tAccountC' else 'tAccountP' end,
                     case reg.fSide when 'C' then 'fCustomerID' else 'fProviderID' end) using partner;
      execute format('update %s set fLastDate = localtimestamp(0) where %s = $1',
                     case reg.fSide when 'C' then 'tAccountC' else 'tAccountP' end,
                     case reg.fSide when 'C' then 'fCustomerID' else 'fProviderID' end) using partner;
    end if;
    if amount = 0 and remain = 0 then
      return;
    end if;
    if reg.fSettles and amount > 0 then
      execute format('select fPaySum from %s where %s = $1 for update',
                     case reg.fSide when 'C' then 'tAccountC' else 'tAccountP' end,
                     case reg.fSide when 'C' then 'fCustomerID' else 'fProviderID' end)
        into outstanding using partner;
      if amount > coalesce(outstanding, 0) then
        raise exception '%额 % 不能大于%总额 %！',
          case reg.fSide when 'C' then '冲应收' else '冲应付' end, trim_scale(amount),
          case reg.fSide when 'C' then '应收' else '应付' end, trim_scale(round(coalesce(outstanding, 0), 2))
          using errcode = '23514';
      end if;
    end if;
    if reg.fCashWhere is not null then
      execute format('select (%s) from %s m where m.fID = $1', reg.fCashWhere, reg.fMaster::regclass)
        into cash using id;
    end if;
    nm := coalesce(reg.fName, (select btrim(fName) from tBillType where fID = billtype));
    if coalesce(cash, false) then
      after := fn_account_apply(postid, reg.fSide, partner, billtype, btrim(bill->>'fno'), nm || '(现金)',
                                abs(amount), abs(amount));
    else
      d := reg.fDirection * amount;
      after := fn_account_apply(postid, reg.fSide, partner, billtype, btrim(bill->>'fno'), nm,
                                greatest(d, 0), greatest(-d, 0), remain);
    end if;
    if reg.fResult is not null then
      execute format('update %s set %I = $2 where fID = $1', reg.fMaster::regclass, reg.fResult) using id, after;
    end if;
  elsif not counts and live is not null then
    insert into tAccountPost (fBillType, fMaster, fBillID, fReverses, fDate)
    values (billtype, reg.fMaster, id, live, localtimestamp(0)) returning fID into postid;
    update tAccountPost set fReversed = 1 where fID = live;
    for r in execute format('select %s as partner, fType, fOrderNO, fDescription, fIncSumPrice, fDecSumPrice, '
                            'fRemainSum from %s where fPostID = $1 order by fID desc',
                            case reg.fSide when 'C' then 'fCustomerID' else 'fProviderID' end,
                            case reg.fSide when 'C' then 'tCustomerAccountIO' else 'tProviderAccountIO' end)
             using live loop
      perform fn_account_apply(postid, reg.fSide, r.partner, r.fType, r.fOrderNO,
                               left(coalesce(r.fDescription, '') || '(弃审)', 50), r.fDecSumPrice, r.fIncSumPrice,
                               -r.fRemainSum);
    end loop;
  end if;
end $$;

-- Declares that the registered bill table `master` moves the account of the partner in
-- its column `partner` on `side` ('C' customer, 'P' provider) by the sum over `lines`
-- of `amount` (a header bill: no lines, `amount` over its master m), raising it
-- (`direction` 1) or lowering it (-1); see the heads of this step and of the partner
-- accounts' step.
drop function fn_account_register(text, char, text, text, integer, text, text, text);
create function fn_account_register(master text, side char(1), partner text, lines text, direction integer,
                                    amount text default 'l.fQty * l.fUnitPrice', cashwhere text default null,
                                    ledgername text default null, remainamount text default null,
                                    settles boolean default false, result text default null,
                                    stamplast boolean default false) returns void
language plpgsql as $$
declare
  m constant regclass := master::regclass;
  l constant regclass := lines::regclass;
begin
  if l is not null and not exists (select 1 from tBillTable where fMaster = m::text and l::text = any (fLines)) then
    raise exception 'line table % is not registered with bill table %', l, m;
  end if;
  if not exists (select 1 from tBillTable where fMaster = m::text) then
    raise exception 'bill table % is not registered', m;
  end if;
  if not lower(partner) = any (fn_bill_columns(m)) then
    raise exception 'bill table % has no column %', m, partner;
  end if;
  if result is not null and not lower(result) = any (fn_bill_columns(m)) then
    raise exception 'bill table % has no column %', m, result;
  end if;
  if l is null then
    execute format('select (%s), (%s) from %s m limit 0', amount, coalesce(remainamount, '0'), m);
  else
    if remainamount is not null then
      raise exception 'only a header bill moves the deposit';
    end if;
    execute format('select (%s) from %s l limit 0', amount, l);
  end if;
  if cashwhere is not null then
    execute format('select (%s) from %s m limit 0', cashwhere, m);
  end if;
  insert into tAccountRegistration (fMaster, fSide, fPartner, fLines, fAmount, fDirection, fCashWhere, fName,
                                    fRemainAmount, fSettles, fResult, fStampLast)
  values (m::text, side, lower(partner), l::text, amount, direction, cashwhere, ledgername, remainamount, settles,
          lower(result), stamplast)
  on conflict (fMaster) do update
    set fSide = excluded.fSide, fPartner = excluded.fPartner, fLines = excluded.fLines, fAmount = excluded.fAmount,
        fDirection = excluded.fDirection, fCashWhere = excluded.fCashWhere, fName = excluded.fName,
        fRemainAmount = excluded.fRemainAmount, fSettles = excluded.fSettles, fResult = excluded.fResult,
        fStampLast = excluded.fStampLast;
  perform fn_bill_register_posting(m::text, 'fn_account_post');
end $$;

-- ---------------------------------------------------------------------------------
-- The bills

create table tPayCustomer (
  fID           integer primary key,
  fNO           varchar(20) not null unique,
  fPayType      char(1) not null default '0' check (fPayType in ('0', '1')),
  fDate         date default current_date,
  fSubmitFlag   smallint not null default 0 check (fSubmitFlag in (0, 1)),
  fSubmitDate   date,
  fSubmitUser   varchar(20),
  fCustomerID   integer not null references tCustomer (fID),
  fMustPaySum   numeric(12,2),
  fCanUseRemain numeric(12,2),
  fPayMode      varchar(50),
  fPaySource    varchar(50),
  fSum          numeric(12,2),
  fPaySum       numeric(12,2),
  fUseRemain    smallint not null default 0 check (fUseRemain in (0, 1)),
  fRemain       numeric(12,2),
  fCashier      varchar(50),
  fMaker        varchar(20),
  fRemarks      varchar(200),
  -- an advance receipt settles nothing; without the deposit only what was received settles
  check (fPayType = '0' or coalesce(fPaySum, 0) = 0),
  check (fUseRemain = 1 or coalesce(fPaySum, 0) <= coalesce(fSum, 0))
);
comment on table tPayCustomer is '收款单';
create index tPayCustomer_fCustomerID on tPayCustomer (fCustomerID);
create index tPayCustomer_fSubmitFlag on tPayCustomer (fSubmitFlag);

create table tPayProvider (
  fID           integer primary key,
  fNO           varchar(20) not null unique,
  fPayType      char(1) not null default '0' check (fPayType in ('0', '1')),
  fDate         date default current_date,
  fSubmitFlag   smallint not null default 0 check (fSubmitFlag in (0, 1)),
  fSubmitDate   date,
  fSubmitUser   varchar(20),
  fProviderID   integer not null references tProvider (fID),
  fMustPaySum   numeric(12,2),
  fCanUseRemain numeric(12,2),
  fPayMode      varchar(50),
  fPaySource    varchar(50),
  fSum          numeric(12,2),
  fPaySum       numeric(12,2),
  fUseRemain    smallint not null default 0 check (fUseRemain in (0, 1)),
  fRemain       numeric(12,2),
  fCashier      varchar(50),
  fMaker        varchar(20),
  fRemarks      varchar(200),
  check (fPayType = '0' or coalesce(fPaySum, 0) = 0),
  check (fUseRemain = 1 or coalesce(fPaySum, 0) <= coalesce(fSum, 0))
);
comment on table tPayProvider is '付款单';
create index tPayProvider_fProviderID on tPayProvider (fProviderID);
create index tPayProvider_fSubmitFlag on tPayProvider (fSubmitFlag);

create table tChargeCustomer (
  fID           integer primary key,
  fNO           varchar(20) not null unique,
  fDate         date default current_date,
  fSubmitFlag   smallint not null default 0 check (fSubmitFlag in (0, 1)),
  fSubmitDate   date,
  fSubmitUser   varchar(20),
  fCustomerID   integer not null references tCustomer (fID),
  fMustPaySum   numeric(12,2),
  fCanUseRemain numeric(12,2),
  fSum          numeric(12,2),
  fDescription  varchar(50),
  fCashier      varchar(50),
  fMaker        varchar(20),
  fRemarks      varchar(200)
);
comment on table tChargeCustomer is '客户费用单';
create index tChargeCustomer_fCustomerID on tChargeCustomer (fCustomerID);

create table tChargeProvider (
  fID           integer primary key,
  fNO           varchar(20) not null unique,
  fDate         date default current_date,
  fSubmitFlag   smallint not null default 0 check (fSubmitFlag in (0, 1)),
  fSubmitDate   date,
  fSubmitUser   varchar(20),
  fProviderID   integer not null references tProvider (fID),
  fMustPaySum   numeric(12,2),
  fCanUseRemain numeric(12,2),
  fSum          numeric(12,2),
  fDescription  varchar(50),
  fCashier      varchar(50),
  fMaker        varchar(20),
  fRemarks      varchar(200)
);
comment on table tChargeProvider is '供应商费用单';
create index tChargeProvider_fProviderID on tChargeProvider (fProviderID);

-- Money received or paid, and the part of it that settles, are never below nothing.
create function fn_money_amounts_check() returns trigger
language plpgsql as $$
begin
  if NEW.fSum < 0 or NEW.fPaySum < 0 then
    raise exception '金额不能为负数！' using errcode = '23514';
  end if;
  return NEW;
end $$;
create trigger t2_amounts before insert or update of fSum, fPaySum on tPayCustomer
  for each row execute function fn_money_amounts_check();
create trigger t2_amounts before insert or update of fSum, fPaySum on tPayProvider
  for each row execute function fn_money_amounts_check();

create trigger t1_required before insert or update on tPayCustomer
  for each row execute function fn_require('fcustomerid', '请指定客户！');
create trigger t1_required before insert or update on tPayProvider
  for each row execute function fn_require('fproviderid', '请指定供应商！');
create trigger t1_required before insert or update on tChargeCustomer
  for each row execute function fn_require('fcustomerid', '请指定客户！');
create trigger t1_required before insert or update on tChargeProvider
  for each row execute function fn_require('fproviderid', '请指定供应商！');

select fn_bill_register(16, 'tPayCustomer', '{}', 'N', masterfree => array['fRemain']);
select fn_bill_register(15, 'tPayProvider', '{}', 'N', masterfree => array['fRemain']);
select fn_bill_register(21, 'tChargeCustomer', '{}', 'N');
select fn_bill_register(20, 'tChargeProvider', '{}', 'N');
select fn_bill_register_confirm_once(t) from unnest(array['tPayCustomer', 'tPayProvider', 'tChargeCustomer',
                                                          'tChargeProvider']) t;

select fn_account_register('tPayCustomer', 'C', 'fCustomerID', null, -1, amount => 'm.fPaySum',
                           remainamount => 'coalesce(m.fSum, 0) - coalesce(m.fPaySum, 0)', settles => true,
                           result => 'fRemain', stamplast => true);
select fn_account_register('tPayProvider', 'P', 'fProviderID', null, -1, amount => 'm.fPaySum',
                           remainamount => 'coalesce(m.fSum, 0) - coalesce(m.fPaySum, 0)', settles => true,
                           result => 'fRemain', stamplast => true);
select fn_account_register('tChargeCustomer', 'C', 'fCustomerID', null, 1, amount => 'm.fSum',
                           ledgername => '客户费用');
select fn_account_register('tChargeProvider', 'P', 'fProviderID', null, 1, amount => 'm.fSum',
                           ledgername => '供应商费用');

select fn_grant_client();
