-- Cost conversion bills (生产转换单, bill type 19): at one process of a running produce
-- order, materiel is consumed out of an issuing storage (tCostConvertSubM), other costs
-- are spent (tCostConvertSubC), and products are obtained into a receiving storage
-- (tCostConvertSubI).
--
-- Valuation. When a bill is confirmed its products obtained all get one unit cost:
--   (Σ consumed fQty × fPrePrice + Σ other costs fSum) / Σ obtained fQty,
-- computed in numeric and kept to 6 decimals (rounded half away from zero), the
-- precision of the stock engine's averages. The database sets it whatever the client
-- sent, so the stock valued in is the bill's cost. A bill without products obtained,
-- or whose obtained quantities sum to zero, cannot be valued and is refused.
--
-- Stock follows the bill's state through the stock engine: the consumed lines go out of
-- fOutDepot at that storage's moving average, the products obtained come into fInDepot
-- at the bill's unit cost. Counteracted: the reversing bill negates quantities and
-- costs, so its unit cost is the original's and its postings take back exactly those.

create table tCostConvert (
  fID         integer primary key,
  fNO         varchar(20) not null unique,
  fHandWorkNO varchar(20),
  fDate       date not null default current_date,
  fMaker      varchar(20),
  fRemarks    varchar(100),
  fSubmitFlag smallint not null default 0 check (fSubmitFlag in (0, 1)),
  fSubmitDate date,
  fSubmitUser varchar(20),
  fCancelFlag smallint not null default 0 check (fCancelFlag in (0, 1)),
  fCancelDate date,
  fCancelUser varchar(20),
  fCancelNO   varchar(20),
  fBeCancel   smallint not null default 0 check (fBeCancel in (0, 1)),
  fProduceID  integer not null references tProduceOrder (fID),
  fDOID       integer,  -- a process of the order's plan; plans are re-made, so no reference
  fProductID  integer references tProduct (fID),
  fQty        numeric(10,2),
  fOutDep     integer references tDepartment (fID),
  fOutDepot   integer not null references tStorage (fID),
  fInDep      integer references tDepartment (fID),
  fInDepot    integer not null references tStorage (fID),
  fShipper    varchar(50),
  fReceiver   varchar(50),
  fType       char(1) not null default '0'
);
comment on table tCostConvert is '生产转换单';
create index tCostConvert_fProduceID on tCostConvert (fProduceID);
create index tCostConvert_fSubmitFlag on tCostConvert (fSubmitFlag);

-- materiel consumed
create table tCostConvertSubM (
  fSubID    integer generated always as identity primary key,
  fID       integer not null references tCostConvert (fID) on delete cascade,
  fResID    integer not null references tProduct (fID),
  fQty      numeric(10,2),
  fPrePrice numeric(14,4),
  fOutID    integer
);
create index tCostConvertSubM_fID on tCostConvertSubM (fID);
create index tCostConvertSubM_fResID on tCostConvertSubM (fResID);
comment on table tCostConvertSubM is '生产转换单';

-- other costs
create table tCostConvertSubC (
  fSubID integer generated always as identity primary key,
  fID    integer not null references tCostConvert (fID) on delete cascade,
  fFee   varchar(50),
  fSum   numeric(10,2)
);
create index tCostConvertSubC_fID on tCostConvertSubC (fID);
comment on table tCostConvertSubC is '生产转换单';

-- products obtained
create table tCostConvertSubI (
  fSubID    integer generated always as identity primary key,
  fID       integer not null references tCostConvert (fID) on delete cascade,
  fResID    integer not null references tProduct (fID),
  fQty      numeric(10,2),
  fPrePrice numeric(18,6),
  fRepID    integer
);
create index tCostConvertSubI_fID on tCostConvertSubI (fID);
create index tCostConvertSubI_fResID on tCostConvertSubI (fResID);
comment on table tCostConvertSubI is '生产转换单';

-- The unit cost of the products obtained of bill `id`; refuses a bill it cannot value.
create function fn_cost_convert_unit_cost(id integer) returns numeric
language plpgsql stable as $$
declare
  no text := (select btrim(fNO) from tCostConvert where fID = id);
  lines integer;
  q numeric;
  total numeric;
begin
  select count(*), coalesce(sum(coalesce(fQty, 0)), 0) into lines, q from tCostConvertSubI where fID = id;
  if lines = 0 then
    raise exception '生产转换单 % 没有产出的产品，不能审核！', coalesce(no, '');
  end if;
  if q = 0 then
    raise exception '生产转换单 % 产出产品的总数量为 0，无法计算成本单价，不能审核！', coalesce(no, '');
  end if;
  total := coalesce((select sum(coalesce(fQty, 0) * coalesce(fPrePrice, 0)) from tCostConvertSubM where fID = id), 0)
         + coalesce((select sum(coalesce(fSum, 0)) from tCostConvertSubC where fID = id), 0);
  return round(total / q, 6);
end $$;

-- Before a bill is confirmed (its lines can still be written): values its products.
-- Named to run after the bill's guard and rights triggers.
create function fn_cost_convert_value() returns trigger
language plpgsql as $$
declare
  unit numeric;
begin
  if OLD.fSubmitFlag = 0 and NEW.fSubmitFlag = 1 then
    unit := fn_cost_convert_unit_cost(NEW.fID);
    update tCostConvertSubI set fPrePrice = unit where fID = NEW.fID and fPrePrice is distinct from unit;
  end if;
  return NEW;
end $$;

select fn_bill_register(19, 'tCostConvert', array['tCostConvertSubM', 'tCostConvertSubC', 'tCostConvertSubI'], 'C',
                        negate => array['fQty', 'fSum']);

create trigger tr_cost_convert_value before update of fSubmitFlag on tCostConvert
  for each row execute function fn_cost_convert_value();

select fn_stock_register('tCostConvert', 'tCostConvertSubM', 'out', 'fOutDepot');
select fn_stock_register('tCostConvert', 'tCostConvertSubI', 'in', 'fInDepot', pricecolumn => 'fPrePrice');

-- A produce order stays confirmed while conversions that are not counteracted refer to it.
select fn_bill_register_use('tProduceOrder', 'tCostConvert', 'fProduceID', '生产转换单', 'fCancelFlag = 0');

-- The query window confirms back and counteracts too.
insert into tBillRight (fBillType, fFunctionID)
select v.b, v.f from (values (19, 808), (19, 814)) as v(b, f)
where exists (select 1 from tFunction where fID = v.f)
on conflict do nothing;

select fn_grant_client();
