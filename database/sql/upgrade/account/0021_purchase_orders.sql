-- Purchase orders (bill type 4): what the factory orders from a provider. Entered,
-- confirmed, then voided (flags only) or finished, like the sell order. The received and
-- returned quantities on the lines are kept by the receipts and returns that refer to
-- the order; while such bills refer to it the order can be neither un-confirmed, voided
-- nor deleted (they register with fn_bill_register_use('tPurchaseOrder', …)).

create table tPurchaseOrder (
  fID          integer primary key,
  fNO          varchar(20) not null unique,
  fProvideID   integer not null references tProvider (fID),
  fDate        date not null default current_date,
  fShipDate    date,
  fRemarks     varchar(100),
  fType        char(1),
  fSubmitFlag  smallint not null default 0 check (fSubmitFlag in (0, 1)),
  fSubmitDate  date,
  fSubmitUser  varchar(20),
  fFinishFlag  smallint not null default 0 check (fFinishFlag in (0, 1)),
  fFinishDate  date,
  fFinishUser  varchar(20),
  fCancelFlag  smallint not null default 0 check (fCancelFlag in (0, 1)),
  fCancelDate  date,
  fCancelUser  varchar(20),
  fBuyer       varchar(50),
  fMaker       varchar(20)
);
comment on table tPurchaseOrder is '采购订单';
create index tPurchaseOrder_fProvideID on tPurchaseOrder (fProvideID);
create index tPurchaseOrder_fSubmitFlag on tPurchaseOrder (fSubmitFlag);

create table tPurchaseOrderSub (
  fSubID       integer generated always as identity primary key,
  fID          integer not null references tPurchaseOrder (fID) on delete cascade,
  fResID       integer not null references tProduct (fID),
  fQty         numeric(10,2),
  fUnitPrice   numeric(10,2),
  fIncomingQty numeric(10,2) not null default 0,  -- received so far, kept by the receipts
  fBackQty     numeric(10,2) not null default 0   -- returned so far, kept by the returns
);
comment on table tPurchaseOrderSub is '采购订单';
create index tPurchaseOrderSub_fID on tPurchaseOrderSub (fID);
create index tPurchaseOrderSub_fResID on tPurchaseOrderSub (fResID);

-- Voided by its flags; confirmed lines stay fixed except the quantities the receipts keep.
select fn_bill_register(4, 'tPurchaseOrder', array['tPurchaseOrderSub'], 'V',
                        linefree => array['fIncomingQty', 'fBackQty']);

-- Orders that receipts and returns may still refer to: confirmed, neither voided nor finished.
create view vPOWorking as
  select * from tPurchaseOrder
  where fSubmitFlag = 1 and fCancelFlag = 0 and fFinishFlag = 0;

-- Called by a bill when it comes to refer to order `id`: refuses an order that is not
-- open and share-locks it so that it is not un-confirmed or voided meanwhile.
create function fn_purchaseorder_check_working(id integer) returns void
language sql as $$
  select fn_bill_check_open('tPurchaseOrder', id, '采购订单')
$$;

-- The query windows (purchasing's and the bill-query page's) confirm back and void too.
insert into tBillRight (fBillType, fFunctionID)
select 4, f.fID from tFunction f
where f.fActionName in ('rePurchaseOrder', 'shPurchaseOrderQuery')
on conflict do nothing;

select fn_grant_client();
