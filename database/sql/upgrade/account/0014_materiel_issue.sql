-- Materiel issue and return: production draws materials from a storage against a
-- running produce order (领料, bill type 10; 补料, bill type 11, extra materials
-- without process or bill-of-materials guidance) and gives back what it did not use
-- (回料, bill type 12). Issues of both kinds share one master told apart by fType.
--
-- Stock follows the bills' state through the stock engine: an issue takes its lines
-- out of the issuing storage (fOutDepot) at its moving average; a return brings them
-- into the receiving storage (fInDepot) at that storage's moving average, so giving
-- back leaves the average as it was. Counteracted bills keep their postings; the
-- reversing bill posts the negated lines.

create table tTakeMateriel (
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
  fType       char(1) not null default '0' check (fType in ('0', '1')),
  fOutDep     integer references tDepartment (fID),
  fOutDepot   integer not null references tStorage (fID),
  fInDep      integer references tDepartment (fID),
  fInDepot    integer not null references tStorage (fID),
  fShipper    varchar(20),
  fReceiver   varchar(20),
  constraint tTakeMateriel_depots check (fOutDepot <> fInDepot)
);
comment on table tTakeMateriel is '生产领料单';
create index tTakeMateriel_fProduceID on tTakeMateriel (fProduceID);
create index tTakeMateriel_fSubmitFlag on tTakeMateriel (fType, fSubmitFlag);

create table tTakeMaterielSub (
  fSubID    integer generated always as identity primary key,
  fID       integer not null references tTakeMateriel (fID) on delete cascade,
  fResID    integer not null references tProduct (fID),
  fQty      numeric(10,2),
  fPrePrice numeric(10,2),
  fTotalQty numeric(10,2)  -- 生产用量: what the bill of materials needs for the produced quantity
);
create index tTakeMaterielSub_fID on tTakeMaterielSub (fID);
create index tTakeMaterielSub_fResID on tTakeMaterielSub (fResID);
comment on table tTakeMaterielSub is '生产领料单';

create table tReturnMateriel (like tTakeMateriel including defaults including constraints including comments);
alter table tReturnMateriel drop column fType;
alter table tReturnMateriel add primary key (fID);
alter table tReturnMateriel add unique (fNO);
alter table tReturnMateriel add foreign key (fProduceID) references tProduceOrder (fID);
alter table tReturnMateriel add foreign key (fProductID) references tProduct (fID);
alter table tReturnMateriel add foreign key (fOutDep) references tDepartment (fID);
alter table tReturnMateriel add foreign key (fOutDepot) references tStorage (fID);
alter table tReturnMateriel add foreign key (fInDep) references tDepartment (fID);
alter table tReturnMateriel add foreign key (fInDepot) references tStorage (fID);
comment on table tReturnMateriel is '生产回料单';
create index tReturnMateriel_fProduceID on tReturnMateriel (fProduceID);
create index tReturnMateriel_fSubmitFlag on tReturnMateriel (fSubmitFlag);

create table tReturnMaterielSub (
  fSubID    integer generated always as identity primary key,
  fID       integer not null references tReturnMateriel (fID) on delete cascade,
  fResID    integer not null references tProduct (fID),
  fQty      numeric(10,2),
  fPrePrice numeric(10,2),
  fTotalQty numeric(10,2)
);
create index tReturnMaterielSub_fID on tReturnMaterielSub (fID);
create index tReturnMaterielSub_fResID on tReturnMaterielSub (fResID);
comment on table tReturnMaterielSub is '生产回料单';

-- each issue form reads its own kind
create view vTakeMateriel as
  select * from tTakeMateriel where fType = '0';
create view vSupplyTakeMateriel as
  select * from tTakeMateriel where fType = '1';

select fn_bill_register(10, 'tTakeMateriel', array['tTakeMaterielSub'], 'C', typewhere => 'fType = ''0''');
select fn_bill_register(11, 'tTakeMateriel', array['tTakeMaterielSub'], 'C', typewhere => 'fType = ''1''');
select fn_bill_register(12, 'tReturnMateriel', array['tReturnMaterielSub'], 'C');

select fn_stock_register('tTakeMateriel', 'tTakeMaterielSub', 'out', 'fOutDepot');
select fn_stock_register('tReturnMateriel', 'tReturnMaterielSub', 'in', 'fInDepot');

-- A produce order stays confirmed while bills that are not counteracted draw on it.
select fn_bill_register_use('tProduceOrder', 'tTakeMateriel', 'fProduceID', '生产领料单', 'fCancelFlag = 0');
select fn_bill_register_use('tProduceOrder', 'tReturnMateriel', 'fProduceID', '生产回料单', 'fCancelFlag = 0');

-- The query windows confirm back and counteract too.
insert into tBillRight (fBillType, fFunctionID)
select v.b, v.f from (values (10, 812), (11, 812), (12, 813)) as v(b, f)
where exists (select 1 from tFunction where fID = v.f)
on conflict do nothing;

select fn_grant_client();
