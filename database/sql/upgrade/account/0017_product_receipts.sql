-- Products in (物料入仓单, bill type 22), products out (物料出仓单, bill type 23) and
-- product income (生产入仓单, bill type 18): goods received into or issued from one
-- storage without a trading partner, and the products of a running produce order that
-- production delivers from an issuing storage into a receiving storage.
--
-- Stock follows the bills' state through the stock engine:
--   products in     into fInDepot at the line's cost (fPrePrice);
--   products out    out of fOutDepot at that storage's moving average;
--   product income  a transfer: out of fOutDepot at its moving average and into
--                   fInDepot at that same cost, as the goods are already in stock
--                   where production hands them over (the window warns when the
--                   issuing storage holds too little).
-- All three are counteracted: the reversing bill posts the negated lines.

create table tMaterielIn (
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
  fInDepot    integer not null references tStorage (fID),
  fInDep      integer references tDepartment (fID),
  fReceiver   varchar(50)
);
comment on table tMaterielIn is '物料入仓单';
create index tMaterielIn_fInDepot on tMaterielIn (fInDepot);
create index tMaterielIn_fSubmitFlag on tMaterielIn (fSubmitFlag);

create table tMaterielInSub (
  fSubID    integer generated always as identity primary key,
  fID       integer not null references tMaterielIn (fID) on delete cascade,
  fResID    integer not null references tProduct (fID),
  fQty      numeric(10,2),
  fPrePrice numeric(10,2)
);
create index tMaterielInSub_fID on tMaterielInSub (fID);
create index tMaterielInSub_fResID on tMaterielInSub (fResID);
comment on table tMaterielInSub is '物料入仓单';

create table tMaterielOut (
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
  fOutDepot   integer not null references tStorage (fID),
  fOutDep     integer references tDepartment (fID),
  fShipper    varchar(50)
);
comment on table tMaterielOut is '物料出仓单';
create index tMaterielOut_fOutDepot on tMaterielOut (fOutDepot);
create index tMaterielOut_fSubmitFlag on tMaterielOut (fSubmitFlag);

create table tMaterielOutSub (
  fSubID    integer generated always as identity primary key,
  fID       integer not null references tMaterielOut (fID) on delete cascade,
  fResID    integer not null references tProduct (fID),
  fQty      numeric(10,2),
  fPrePrice numeric(10,2)
);
create index tMaterielOutSub_fID on tMaterielOutSub (fID);
create index tMaterielOutSub_fResID on tMaterielOutSub (fResID);
comment on table tMaterielOutSub is '物料出仓单';

create table tProductIncome (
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
  fProductID  integer references tProduct (fID),
  fQty        numeric(10,2),
  fDOID       integer,  -- a process of the order's plan; plans are re-made, so no reference
  fType       char(1) not null default '0',
  fInDepot    integer not null references tStorage (fID),
  fInDep      integer references tDepartment (fID),
  fOutDepot   integer not null references tStorage (fID),
  fOutDep     integer references tDepartment (fID),
  fReceiver   varchar(50),
  fShipper    varchar(50),
  constraint tProductIncome_depots check (fOutDepot <> fInDepot)
);
comment on table tProductIncome is '生产入仓单';
create index tProductIncome_fProduceID on tProductIncome (fProduceID);
create index tProductIncome_fSubmitFlag on tProductIncome (fSubmitFlag);

create table tProductIncomeSub (
  fSubID    integer generated always as identity primary key,
  fID       integer not null references tProductIncome (fID) on delete cascade,
  fResID    integer not null references tProduct (fID),
  fQty      numeric(10,2),
  fPrePrice numeric(10,2),
  fPOQty    numeric(10,2)  -- 需生产数量
);
create index tProductIncomeSub_fID on tProductIncomeSub (fID);
create index tProductIncomeSub_fResID on tProductIncomeSub (fResID);
comment on table tProductIncomeSub is '生产入仓单';

select fn_bill_register(22, 'tMaterielIn', array['tMaterielInSub'], 'C');
select fn_bill_register(23, 'tMaterielOut', array['tMaterielOutSub'], 'C');
select fn_bill_register(18, 'tProductIncome', array['tProductIncomeSub'], 'C');

select fn_stock_register('tMaterielIn', 'tMaterielInSub', 'in', 'fInDepot', pricecolumn => 'fPrePrice');
select fn_stock_register('tMaterielOut', 'tMaterielOutSub', 'out', 'fOutDepot');
select fn_stock_register('tProductIncome', 'tProductIncomeSub', 'transfer', 'fOutDepot', tostorage => 'fInDepot');

-- A produce order stays confirmed while product income that is not counteracted refers to it.
select fn_bill_register_use('tProduceOrder', 'tProductIncome', 'fProduceID', '生产入仓单', 'fCancelFlag = 0');

-- The query windows confirm back and counteract too.
insert into tBillRight (fBillType, fFunctionID)
select v.b, v.f from (values (22, 424), (23, 425), (18, 815)) as v(b, f)
where exists (select 1 from tFunction where fID = v.f)
on conflict do nothing;

select fn_grant_client();
