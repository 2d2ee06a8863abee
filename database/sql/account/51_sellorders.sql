-- Sell orders (bill type 1): header, lines, the orders still open for deliveries and
-- produce orders, and the check those bills make when they come to refer to an order.
--
-- Orders are voided, not counteracted. Bills that refer to an order register their
-- table with fn_bill_register_use('tSellOrder', …); while they refer to it the order
-- can be neither un-confirmed, voided nor deleted.

create table tSellOrder (
  fID            integer primary key,
  fNO            varchar(20) not null unique,
  fCustomerID    integer not null references tCustomer (fID),
  fContractNO    varchar(50),
  fContractID    integer,               -- the contract numbered fContractNO, kept by the database
  fDate          date not null default current_date,
  fShipDate      date not null,
  fEarnestType   char(1),
  fEarnest       numeric(10,2),
  fSubmitFlag    smallint not null default 0 check (fSubmitFlag in (0, 1)),
  fSubmitDate    date,
  fSubmitUser    varchar(20),
  fCancelFlag    smallint not null default 0 check (fCancelFlag in (0, 1)),
  fCancelDate    date,
  fCancelUser    varchar(20),
  fFinishFlag    smallint not null default 0 check (fFinishFlag in (0, 1)),
  fFinishDate    date,
  fFinishUser    varchar(20),
  fSeller        varchar(50),
  fBalanceMethod varchar(100),
  fMaker         varchar(20),
  fCargador      varchar(50),
  fRemarks       varchar(100)
);
create index tSellOrder_fCustomerID on tSellOrder (fCustomerID);
comment on table tSellOrder is '销售订单';
create index tSellOrder_fContractID on tSellOrder (fContractID);

create table tSellOrderSub (
  fSubID     integer generated always as identity primary key,
  fID        integer not null references tSellOrder (fID) on delete cascade,
  fResID     integer not null references tProduct (fID),
  fQty       numeric(10,2),
  fUnitPrice numeric(10,2),
  fPQty      numeric(10,2),
  fOutQty    numeric(10,2) not null default 0,  -- delivered so far, kept by the delivery bills
  fBackQty   numeric(10,2) not null default 0   -- returned so far, kept by the return bills
);
create index tSellOrderSub_fID on tSellOrderSub (fID);
comment on table tSellOrderSub is '销售订单';
create index tSellOrderSub_fResID on tSellOrderSub (fResID);

select fn_bill_register(1, 'tSellOrder', array['tSellOrderSub'], 'V',
                        masterfree => array['fContractID'], linefree => array['fOutQty', 'fBackQty']);

-- Orders that deliveries, returns and produce orders may still refer to: confirmed,
-- neither voided nor finished.
create view vSOWorking as
  select * from tSellOrder
  where fSubmitFlag = 1 and fCancelFlag = 0 and fFinishFlag = 0;

-- Called by a bill when it comes to refer to order `id` (its insert or a change of
-- its order): refuses an order that is not open, and share-locks it so that it cannot
-- be un-confirmed or voided before the calling transaction ends.
create function fn_sellorder_check_working(id integer) returns void
language sql as $$
  select fn_bill_check_open('tSellOrder', id, '销售订单')
$$;
