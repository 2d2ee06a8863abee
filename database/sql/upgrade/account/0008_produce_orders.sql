-- Produce orders (bill type 14): one quantity of one product to make, usually for one
-- line of a sell order. A header only, voided rather than counteracted, started (启动)
-- and completed (完成). Later tables that refer to a produce order register with
--   select fn_bill_register_use('tProduceOrder', 'tTheirTable', 'fProduceID', '…');
-- and so keep it from being un-confirmed, voided or deleted while they use it.
--
-- fMCFlag (materials decomposed, purchase requested) and fPCFlag (production plan,
-- resource plan made) are moved by the bills and plans that follow the order, also on
-- a confirmed one; a new order starts with both at '0', and production can start only
-- once neither is '0'.

create table tProduceOrder (
  fID         integer primary key,
  fNO         varchar(20) not null unique,
  fSOID       integer references tSellOrder (fID),
  -- the sell-order line it was generated from; the link goes when the line does
  fSOSubID    integer references tSellOrderSub (fSubID) on delete set null,
  fProductID  integer not null references tProduct (fID),
  fQty        numeric(10,2),
  fMLQty      numeric(10,2),
  fLPQty      numeric(10,2),
  fDate       date not null default current_date,
  fFinishDate date,
  fSubmitFlag smallint not null default 0 check (fSubmitFlag in (0, 1)),
  fSubmitDate date,
  fSubmitUser varchar(20),
  fCancelFlag smallint not null default 0 check (fCancelFlag in (0, 1)),
  fCancelDate date,
  fCancelUser varchar(20),
  fBeginFlag  smallint not null default 0 check (fBeginFlag in (0, 1)),
  fBeginDate  date,
  fEndFlag    smallint not null default 0 check (fEndFlag in (0, 1)),
  fEndDate    date,
  fMCFlag     char(1) not null default '0' check (fMCFlag in ('0', '1', '2')),
  fPCFlag     char(1) not null default '0' check (fPCFlag in ('0', '1', '2')),
  fMaker      varchar(20),
  fRemarks    varchar(200)
);
comment on table tProduceOrder is '生产单';
create index tProduceOrder_fSOID on tProduceOrder (fSOID);
create index tProduceOrder_fSOSubID on tProduceOrder (fSOSubID);
create index tProduceOrder_fProductID on tProduceOrder (fProductID);

select fn_bill_register(14, 'tProduceOrder', '{}', 'V', masterfree => array['fMCFlag', 'fPCFlag']);

-- The produce orders as the other bills and plans read them.
create view vProduceOrder as
  select * from tProduceOrder;

-- A new order, or one given another sell order, needs an open sell order (locked
-- against un-confirming until the transaction ends) and a line of that order.
create function fn_produceorder_check() returns trigger
language plpgsql as $$
begin
  if NEW.fSOID is not null and (TG_OP = 'INSERT' or NEW.fSOID is distinct from OLD.fSOID) then
    perform fn_sellorder_check_working(NEW.fSOID);
  end if;
  if NEW.fSOSubID is not null and (TG_OP = 'INSERT' or NEW.fSOSubID is distinct from OLD.fSOSubID
                                   or NEW.fSOID is distinct from OLD.fSOID) then
    if not exists (select 1 from tSellOrderSub where fSubID = NEW.fSOSubID and fID = NEW.fSOID) then
      raise exception '该销售订单明细不属于生产单的销售订单！';
    end if;
  end if;
  return NEW;
end $$;

create trigger tr_produceorder_check before insert or update of fSOID, fSOSubID on tProduceOrder
  for each row execute function fn_produceorder_check();

-- Production starts only with a production plan and decomposed materials.
create function fn_produceorder_post(billtype integer, id integer, transition text) returns void
language plpgsql as $$
declare
  pc char(1);
  mc char(1);
begin
  if transition <> 'begin' then
    return;
  end if;
  select fPCFlag, fMCFlag into pc, mc from tProduceOrder where fID = id;
  if coalesce(pc, '0') = '0' then
    raise exception '还未已制定生产计划，不能启动生产！';
  end if;
  if coalesce(mc, '0') = '0' then
    raise exception '还未分解物料，不能启动生产！';
  end if;
end $$;

select fn_bill_register_posting('tProduceOrder', 'fn_produceorder_post');

-- A sell order stays confirmed and open while live produce orders were made from it.
select fn_bill_register_use('tSellOrder', 'tProduceOrder', 'fSOID', '生产单', 'fCancelFlag = 0');

-- The produce-order query confirms and voids too.
insert into tBillRight (fBillType, fFunctionID)
select 14, 811 where exists (select 1 from tFunction where fID = 811)
on conflict do nothing;

select fn_grant_client();
