-- Stocktaking (盘点单, bill type 9) and the stock freeze.
--
-- A stocktake runs in four steps: the book quantities of one storage or of all storages
-- are frozen into tStorageAccount (pFrostStorage); the counted quantities are typed into
-- tStorageFact, several rows per product if need be; pGetStorageFact sums them into the
-- freeze rows beside the book quantities; a stocktake bill takes its lines from the
-- freeze rows of its storage (or typed by hand) and settles the stock when confirmed.
--
-- The rule. Goods may still move between the freeze and the confirmation. A line's
-- counted quantity is the stock at the moment its book quantity was read: the freeze,
-- or for a line typed by hand, the moment its product was chosen (fFrostDate). The
-- storekeeper counts what the freeze listed, so confirming posts counted − book through
-- the stock engine's 'count' kind, on top of whatever moved since:
--   book after = book now + (counted − book at the freeze)
--              = counted + the movements since the freeze,
-- none of them counted twice.
--
-- A count settles its storage and product once. A stocktake's correction is no movement
-- of goods, so the rule holds only while no other stocktake corrected the same product in
-- the same storage after the line's book quantity was read: confirming such a line is
-- refused (two stocktakes imported from one freeze would otherwise post the difference
-- twice, and a count read before an older stocktake was confirmed would undo it again).
--
-- A stocktake is confirmed once: no un-confirm, no counteraction, no changes afterwards.

-- The freeze table: one row per storage and product.
create table tStorageAccount (
  fID         integer generated always as identity primary key,
  fStorageID  integer not null references tStorage (fID),
  fProductID  integer not null references tProduct (fID),
  fAccountQty numeric(10,2) not null default 0,  -- 帐存数量: the book quantity at the freeze
  fFactQty    numeric(10,2) not null default 0,  -- 实存数量: the counted quantity
  fPrePrice   numeric(10,2),                     -- the product's cost price at the freeze
  fDate       timestamp(0) not null default localtimestamp(0),  -- 冻结时间
  unique (fStorageID, fProductID)
);
create index tStorageAccount_fProductID on tStorageAccount (fProductID);
comment on table tStorageAccount is '冻结库存';

-- The count rows, as the storekeepers type them.
create table tStorageFact (
  fID        integer generated always as identity primary key,
  fStorageID integer not null references tStorage (fID),
  fProductID integer not null references tProduct (fID),
  fQty       numeric(10,2) not null default 0,  -- 盘点数量
  fDate      timestamp(0) not null default localtimestamp(0),  -- 录入时间
  fUser      varchar(20)                        -- 录入人
);
create index tStorageFact_storage on tStorageFact (fStorageID, fProductID);
create index tStorageFact_fProductID on tStorageFact (fProductID);
comment on table tStorageFact is '盘点数据';

create table tCheck (
  fID         integer primary key,
  fNO         varchar(20) not null unique,
  fHandWorkNO varchar(20),
  fDate       date not null default current_date,
  fMaker      varchar(20),
  fRemarks    varchar(100),
  fSubmitFlag smallint not null default 0 check (fSubmitFlag in (0, 1)),
  fSubmitDate date,
  fSubmitUser varchar(20),
  fDepot      integer not null references tStorage (fID),  -- 盘点仓库
  fCheckDate  date,                                         -- 盘点日期
  fChecker    varchar(20)                                   -- 盘点人
);
comment on table tCheck is '盘点单';
create index tCheck_fDepot on tCheck (fDepot);
create index tCheck_fSubmitFlag on tCheck (fSubmitFlag);

create table tCheckSub (
  fSubID      integer generated always as identity primary key,
  fID         integer not null references tCheck (fID) on delete cascade,
  fResID      integer not null references tProduct (fID),
  fPrePrice   numeric(12,4),
  fAccountQty numeric(10,2) not null default 0,  -- 帐存数量
  fFactQty    numeric(10,2) not null default 0,  -- 实存数量
  fAdjustQty  numeric(10,2) not null default 0,  -- 盈亏数量 = fFactQty − fAccountQty
  -- when fAccountQty was read: the freeze of an imported line, the choice of the product
  -- of a line typed by hand (the line's save when the window does not say)
  fFrostDate  timestamp(0) not null default localtimestamp(0)
);
create index tCheckSub_fID on tCheckSub (fID);
create index tCheckSub_fResID on tCheckSub (fResID);
comment on table tCheckSub is '盘点单';

-- The difference follows the two quantities, whoever writes the line.
create function fn_checksub_adjust() returns trigger
language plpgsql as $$
begin
  NEW.fAdjustQty := NEW.fFactQty - NEW.fAccountQty;
  return NEW;
end $$;
create trigger tr_checksub_adjust before insert or update on tCheckSub
  for each row execute function fn_checksub_adjust();

select fn_bill_register(9, 'tCheck', array['tCheckSub'], 'N');
select fn_bill_register_confirm_once('tCheck');

-- Before a stocktake is confirmed: each product once, and no line counting again what
-- another confirmed stocktake already settled. Confirmations of one storage take turns,
-- so two running at once see each other.
create function fn_check_confirm() returns trigger
language plpgsql as $$
declare
  hit record;
begin
  if not (OLD.fSubmitFlag = 0 and NEW.fSubmitFlag = 1) then
    return NEW;
  end if;
  -- each line posts counted − book: a product twice would take its book quantity off twice
  select p.fCode into hit from tCheckSub l join tProduct p on p.fID = l.fResID
  where l.fID = NEW.fID group by p.fCode having count(*) > 1 order by p.fCode limit 1;
  if found then
    raise exception '产品“%”在盘点单中出现了多次，请合并后再审核！', btrim(hit.fCode) using errcode = '23514';
  end if;
  perform pg_advisory_xact_lock(9, NEW.fDepot);
  -- another stocktake's correction recorded at or after the line's book quantity was read
  select p.fCode, btrim(c.fNO) as fno into hit
  from tCheckSub l
  join tStorageIO io on io.fStorageID = NEW.fDepot and io.fProductID = l.fResID and io.fDate >= l.fFrostDate
  join tStockPost sp on sp.fID = io.fPostID and sp.fMaster = 'tcheck'
  join tCheck c on c.fID = sp.fBillID and c.fID <> NEW.fID
  join tProduct p on p.fID = l.fResID
  where l.fID = NEW.fID
  order by p.fCode
  limit 1;
  if found then
    raise exception '产品“%”已由盘点单 % 盘点，不能按同一次或更早的帐存数量再盘点！', btrim(hit.fCode), hit.fno
      using errcode = '23514';
  end if;
  return NEW;
end $$;
create trigger tr_check_confirm before update of fSubmitFlag on tCheck
  for each row execute function fn_check_confirm();

-- Confirming posts counted − book of each line into the bill's storage.
select fn_stock_register('tCheck', 'tCheckSub', 'count', 'fDepot', qtycolumn => 'fFactQty', bookcolumn => 'fAccountQty');

-- Freezes the book quantities: flag 0 with depotid 0 every storage, flag 1 one storage.
-- The storages frozen lose their earlier freeze rows and get one row per product they
-- hold (a product they do not hold had a book quantity of 0), with the counted quantity
-- cleared. All rows of one freeze carry the same time.
create function pFrostStorage(flag integer, depotid integer) returns integer
language plpgsql as $$
declare
  frozen constant timestamp(0) := localtimestamp(0);
begin
  if flag = 0 and coalesce(depotid, 0) = 0 then
    delete from tStorageAccount;
    insert into tStorageAccount (fStorageID, fProductID, fAccountQty, fFactQty, fPrePrice, fDate)
    select t.fStorageID, t.fProductID, t.fCurQty, 0, p.fPrePrice, frozen
    from tStorageTotal t join tProduct p on p.fID = t.fProductID
    where t.fCurQty <> 0
    order by t.fStorageID, p.fCode;
  elsif flag = 1 and depotid is not null then
    if not exists (select 1 from tStorage where fID = depotid) then
      raise exception '要冻结的仓库不存在！';
    end if;
    delete from tStorageAccount where fStorageID = depotid;
    insert into tStorageAccount (fStorageID, fProductID, fAccountQty, fFactQty, fPrePrice, fDate)
    select t.fStorageID, t.fProductID, t.fCurQty, 0, p.fPrePrice, frozen
    from tStorageTotal t join tProduct p on p.fID = t.fProductID
    where t.fStorageID = depotid and t.fCurQty <> 0
    order by p.fCode;
  else
    raise exception '冻结库存的参数不对：Flag=%，DepotID=%', flag, depotid;
  end if;
  return 0;
end $$;

-- Writes the counted quantities of the storage's count rows into its freeze rows: the
-- rows of one product summed, a frozen product without count rows counted 0. A product
-- counted but not frozen had no stock at the freeze: it gets a freeze row with a book
-- quantity of 0 and the storage's freeze time.
create function pGetStorageFact(depotid integer) returns integer
language plpgsql as $$
declare
  frozen timestamp(0);
begin
  select min(fDate) into frozen from tStorageAccount where fStorageID = depotid;
  if frozen is null then
    raise exception '该仓库还没有冻结库存，请先冻结库存！';
  end if;
  update tStorageAccount a
  set fFactQty = coalesce((select sum(f.fQty) from tStorageFact f
                           where f.fStorageID = a.fStorageID and f.fProductID = a.fProductID), 0)
  where a.fStorageID = depotid;
  insert into tStorageAccount (fStorageID, fProductID, fAccountQty, fFactQty, fPrePrice, fDate)
  select depotid, f.fProductID, 0, sum(f.fQty), min(p.fPrePrice), frozen
  from tStorageFact f join tProduct p on p.fID = f.fProductID
  where f.fStorageID = depotid
    and not exists (select 1 from tStorageAccount a where a.fStorageID = depotid and a.fProductID = f.fProductID)
  group by f.fProductID
  order by min(p.fCode);
  return 0;
end $$;

select fn_grant_client();
