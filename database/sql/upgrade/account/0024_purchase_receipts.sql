-- Purchase receipts (采购入仓单, bill type 5) and returns (采购退货单, bill type 6), each
-- made against a purchase order or directly for a provider (fInType / fOutType '1'); the
-- two kinds share a master and are read through their own views. A receipt brings its
-- lines into fInDepot at their unit price, a return takes them out of fOutDepot. Lines of
-- a bill made against an order execute the order's lines: the received quantity
-- (fIncomingQty) has no limit, the returned quantity (fBackQty) may not pass the received
-- one, also when a receipt is later taken back. A receipt raises the provider's payable
-- by its amount; a return lowers it, or with cash settlement (fPayType '1') leaves it.
--
-- The checks that bills made against an order share with the sales bills become one
-- function each, taking the columns and texts of their family as arguments.

-- ---------------------------------------------------------------------------------
-- Bills made against an order

-- A bill made against an order needs an open order (locked against un-confirming until
-- the transaction ends), takes the order's partner, and keeps its order while it has
-- lines. A reversing bill copies its original as it is. Arguments: the kind column, the
-- order column, the partner column (named alike in the order), the order table, the
-- line table, the order's name, the message for a direct bill naming an order, the one
-- for an order changed under lines.
create function fn_orderbill_check() returns trigger
language plpgsql as $$
declare
  kindcol constant text := lower(TG_ARGV[0]);
  ordercol constant text := lower(TG_ARGV[1]);
  partnercol constant text := lower(TG_ARGV[2]);
  orders constant regclass := TG_ARGV[3]::regclass;
  lines constant regclass := TG_ARGV[4]::regclass;
  caption constant text := TG_ARGV[5];
  bill constant jsonb := to_jsonb(NEW);
  prior constant jsonb := case when TG_OP = 'UPDATE' then to_jsonb(OLD) end;
  ord constant integer := (bill ->> ordercol)::integer;
  changed constant boolean := TG_OP = 'INSERT' or ord is distinct from (prior ->> ordercol)::integer;
  has boolean;
  partner text;
begin
  if current_setting('tessor.counteract', true) = 'on' then
    return NEW;
  end if;
  if bill ->> kindcol = '1' then
    if ord is not null then
      raise exception '%', TG_ARGV[6];
    end if;
    return NEW;
  end if;
  if ord is null then
    raise exception '请指定%！', caption using errcode = '23502';
  end if;
  if TG_OP = 'UPDATE' and changed then
    execute format('select exists (select 1 from %s where fID = $1)', lines) into has using NEW.fID;
    if has then
      raise exception '%', TG_ARGV[7];
    end if;
  end if;
  if changed or (bill ->> partnercol) is distinct from (prior ->> partnercol) then
    if changed then
      perform fn_bill_check_open(orders, ord, caption);
    end if;
    execute format('select %I::text from %s where fID = $1', partnercol, orders) into partner using ord;
    NEW := jsonb_populate_record(NEW, jsonb_build_object(partnercol, partner));
  end if;
  return NEW;
end $$;

-- A line of a bill made against an order executes the first line of the order with its
-- product (or the one it names, when that carries the product); a product not on the
-- order is refused. Lines of direct bills execute nothing. Arguments: the master, its
-- order column, the line's link column, the order's line table, the refusal.
create function fn_orderbill_line_check() returns trigger
language plpgsql as $$
declare
  ordercol constant text := TG_ARGV[1];
  linkcol constant text := lower(TG_ARGV[2]);
  orderlines constant regclass := TG_ARGV[3]::regclass;
  ord integer;
  link integer := (to_jsonb(NEW) ->> linkcol)::integer;
  ok boolean;
begin
  execute format('select %I from %s where fID = $1', lower(ordercol), TG_ARGV[0]::regclass) into ord using NEW.fID;
  if ord is not null then
    execute format('select exists (select 1 from %s where fSubID = $1 and fID = $2 and fResID = $3)', orderlines)
      into ok using link, ord, NEW.fResID;
    if ok then
      return NEW;
    end if;
    execute format('select fSubID from %s where fID = $1 and fResID = $2 order by fSubID limit 1', orderlines)
      into link using ord, NEW.fResID;
    if link is null then
      raise exception '%', TG_ARGV[4];
    end if;
  else
    link := null;
  end if;
  return jsonb_populate_record(NEW, jsonb_build_object(linkcol, link));
end $$;

-- An order line never shows more returned than received or delivered: taking a receipt
-- or delivery back (un-confirming or counteracting it) is refused while its goods stand
-- returned. Arguments: the order table, its name, the done column, the word for it.
create function fn_orderline_back_check() returns trigger
language plpgsql as $$
declare
  done constant numeric := (to_jsonb(NEW) ->> lower(TG_ARGV[2]))::numeric;
  no text;
begin
  if NEW.fBackQty > done then
    execute format('select btrim(fNO) from %s where fID = $1', TG_ARGV[0]::regclass) into no using NEW.fID;
    raise exception '% % 的产品“%”已退货 %，%数量不能少于退货数量，请先弃审或冲销退货单！',
      TG_ARGV[1], no, (select btrim(fCode) from tProduct where fID = NEW.fResID), trim_scale(NEW.fBackQty),
      TG_ARGV[3] using errcode = '23514';
  end if;
  return null;
end $$;

-- The sales bills move onto the shared checks.
drop trigger t0_order on tSellOut;
drop trigger t0_order on tSellBack;
create trigger t0_order before insert or update of fSOID, fCustomerID, fOutType on tSellOut
  for each row execute function fn_orderbill_check('fOutType', 'fSOID', 'fCustomerID', 'tSellOrder', 'tSellOutSub',
    '销售订单', '客户直接出仓或退货的单据不能指定销售订单！', '该单已有明细，不能更改销售单号');
create trigger t0_order before insert or update of fSOID, fCustomerID, fInType on tSellBack
  for each row execute function fn_orderbill_check('fInType', 'fSOID', 'fCustomerID', 'tSellOrder', 'tSellBackSub',
    '销售订单', '客户直接出仓或退货的单据不能指定销售订单！', '该单已有明细，不能更改销售单号');
drop function fn_sellbill_check();

drop trigger t0_order_line on tSellOutSub;
drop trigger t0_order_line on tSellBackSub;
create trigger t0_order_line before insert or update of fID, fResID, fSOSubID on tSellOutSub
  for each row execute function fn_orderbill_line_check('tSellOut', 'fSOID', 'fSOSubID', 'tSellOrderSub',
    '销售订单中无此产品！');
create trigger t0_order_line before insert or update of fID, fResID, fSOSubID on tSellBackSub
  for each row execute function fn_orderbill_line_check('tSellBack', 'fSOID', 'fSOSubID', 'tSellOrderSub',
    '销售订单中无此产品！');
drop function fn_sellbill_line_check();

drop trigger t5_back_check on tSellOrderSub;
create trigger t5_back_check after update of fOutQty, fBackQty on tSellOrderSub
  for each row when (NEW.fBackQty > NEW.fOutQty and NEW.fOutQty < OLD.fOutQty)
  execute function fn_orderline_back_check('tSellOrder', '销售订单', 'fOutQty', '出仓');
drop function fn_sellorder_line_back_check();

-- ---------------------------------------------------------------------------------
-- Purchase receipts and returns

create table tPOIncoming (
  fID         integer primary key,
  fNO         varchar(20) not null unique,
  fPOID       integer references tPurchaseOrder (fID),
  fProvideID  integer not null references tProvider (fID),
  fHandWorkNO varchar(20),
  fInDepot    integer not null references tStorage (fID),
  fInType     char(1) not null default '0' check (fInType in ('0', '1')),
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
comment on table tPOIncoming is '采购入仓单';
create index tPOIncoming_fPOID on tPOIncoming (fPOID);
create index tPOIncoming_fProvideID on tPOIncoming (fProvideID);
create index tPOIncoming_fInDepot on tPOIncoming (fInDepot);
create index tPOIncoming_fSubmitFlag on tPOIncoming (fInType, fSubmitFlag);

create table tPOIncomingSub (
  fSubID     integer generated always as identity primary key,
  fID        integer not null references tPOIncoming (fID) on delete cascade,
  fResID     integer not null references tProduct (fID),
  fPOSubID   integer references tPurchaseOrderSub (fSubID),  -- the order line received, kept by the database
  fPOQty     numeric(10,2),
  fQty       numeric(10,2),
  fUnitPrice numeric(10,2)
);
comment on table tPOIncomingSub is '采购入仓单';
create index tPOIncomingSub_fID on tPOIncomingSub (fID);
create index tPOIncomingSub_fResID on tPOIncomingSub (fResID);
create index tPOIncomingSub_fPOSubID on tPOIncomingSub (fPOSubID);

create table tPOBack (
  fID         integer primary key,
  fNO         varchar(20) not null unique,
  fPOID       integer references tPurchaseOrder (fID),
  fProvideID  integer not null references tProvider (fID),
  fHandWorkNO varchar(20),
  fOutDepot   integer not null references tStorage (fID),
  fOutType    char(1) not null default '0' check (fOutType in ('0', '1')),
  fPayType    char(1) not null default '0' check (fPayType in ('0', '1')),
  fDate       date default current_date,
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
comment on table tPOBack is '采购退货单';
create index tPOBack_fPOID on tPOBack (fPOID);
create index tPOBack_fProvideID on tPOBack (fProvideID);
create index tPOBack_fOutDepot on tPOBack (fOutDepot);
create index tPOBack_fSubmitFlag on tPOBack (fOutType, fSubmitFlag);

create table tPOBackSub (
  fSubID     integer generated always as identity primary key,
  fID        integer not null references tPOBack (fID) on delete cascade,
  fResID     integer not null references tProduct (fID),
  fPOSubID   integer references tPurchaseOrderSub (fSubID),  -- the order line returned, kept by the database
  fPOQty     numeric(10,2),
  fQty       numeric(10,2),
  fUnitPrice numeric(10,2)
);
comment on table tPOBackSub is '采购退货单';
create index tPOBackSub_fID on tPOBackSub (fID);
create index tPOBackSub_fResID on tPOBackSub (fResID);
create index tPOBackSub_fPOSubID on tPOBackSub (fPOSubID);

-- each window reads and writes its own kind
create view vPOIncoming as select * from tPOIncoming where fInType = '0' with local check option;
create view vProviderIncoming as select * from tPOIncoming where fInType = '1' with local check option;
create view vPOBack as select * from tPOBack where fOutType = '0' with local check option;
create view vProviderBack as select * from tPOBack where fOutType = '1' with local check option;

create trigger t0_order before insert or update of fPOID, fProvideID, fInType on tPOIncoming
  for each row execute function fn_orderbill_check('fInType', 'fPOID', 'fProvideID', 'tPurchaseOrder',
    'tPOIncomingSub', '采购订单', '供应商直接入仓或退货的单据不能指定采购订单！', '入仓单明细有资料，编号不能修改！');
create trigger t0_order before insert or update of fPOID, fProvideID, fOutType on tPOBack
  for each row execute function fn_orderbill_check('fOutType', 'fPOID', 'fProvideID', 'tPurchaseOrder',
    'tPOBackSub', '采购订单', '供应商直接入仓或退货的单据不能指定采购订单！', '仓库明细有资料，编号不能修改！');
-- a direct return may go without a date, so the date is no requirement of returns
create trigger t1_required before insert or update on tPOIncoming
  for each row execute function fn_require('fprovideid', '供应商名称不能为空', 'findepot', '仓库名称不能为空',
                                           'fdate', '制单日期不能为空');
create trigger t1_required before insert or update on tPOBack
  for each row execute function fn_require('fprovideid', '供应商名称不能为空!', 'foutdepot', '仓库名称不能为空!');

create trigger t0_order_line before insert or update of fID, fResID, fPOSubID on tPOIncomingSub
  for each row execute function fn_orderbill_line_check('tPOIncoming', 'fPOID', 'fPOSubID', 'tPurchaseOrderSub',
    '采购订单中无此产品！');
create trigger t0_order_line before insert or update of fID, fResID, fPOSubID on tPOBackSub
  for each row execute function fn_orderbill_line_check('tPOBack', 'fPOID', 'fPOSubID', 'tPurchaseOrderSub',
    '采购订单中无此产品！');

create trigger t5_back_check after update of fIncomingQty, fBackQty on tPurchaseOrderSub
  for each row when (NEW.fBackQty > NEW.fIncomingQty and NEW.fIncomingQty < OLD.fIncomingQty)
  execute function fn_orderline_back_check('tPurchaseOrder', '采购订单', 'fIncomingQty', '入仓');

select fn_bill_register(5, 'tPOIncoming', array['tPOIncomingSub'], 'C', linefree => array['fPOSubID']);
select fn_bill_register(6, 'tPOBack', array['tPOBackSub'], 'C', linefree => array['fPOSubID']);

select fn_bill_register_line_source('tPOIncomingSub', 'fPOSubID', 'tPurchaseOrderSub',
         donecolumn => 'fIncomingQty', limitcolumn => null, caption => '采购入仓单');
select fn_bill_register_line_source('tPOBackSub', 'fPOSubID', 'tPurchaseOrderSub',
         donecolumn => 'fBackQty', limitcolumn => 'fIncomingQty', caption => '采购退货单');

-- An order stays confirmed and open while receipts or returns that are not counteracted
-- refer to it.
select fn_bill_register_use('tPurchaseOrder', 'tPOIncoming', 'fPOID', '采购入仓单', 'fCancelFlag = 0');
select fn_bill_register_use('tPurchaseOrder', 'tPOBack', 'fPOID', '采购退货单', 'fCancelFlag = 0');

select fn_stock_register('tPOIncoming', 'tPOIncomingSub', 'in', 'fInDepot', pricecolumn => 'fUnitPrice');
select fn_stock_register('tPOBack', 'tPOBackSub', 'out', 'fOutDepot');

select fn_account_register('tPOIncoming', 'P', 'fProvideID', 'tPOIncomingSub', 1);
select fn_account_register('tPOBack', 'P', 'fProvideID', 'tPOBackSub', -1, cashwhere => 'm.fPayType = ''1''');

-- The query windows confirm back and counteract too.
insert into tBillRight (fBillType, fFunctionID)
select v.b, f.fID from (values (5, 'reIncomeOrder'), (5, 'reProviderIncoming'), (6, 'rePurchaseReturnOrder'),
                               (6, 'reProviderBack')) as v(b, a)
join tFunction f on f.fActionName = v.a
on conflict do nothing;

select fn_grant_client();
