-- Sales contracts (bill type 7): terms, product lines and the size-ratio sheet (two
-- groups, A = S columns and B = N columns, each with five model/size/ratio columns).
-- A contract becomes "ordered" (fOrderFlag) while a sell order that is not voided
-- carries its number; the sell order window's import offers the others.

create table tContract (
  fID              integer primary key,
  fNO              varchar(20) not null unique,
  fCustomerID      integer not null references tCustomer (fID),
  fTypeID          char(1),
  fDate            date not null default current_date,
  fSubmitFlag      smallint not null default 0 check (fSubmitFlag in (0, 1)),
  fSubmitDate      date,
  fSubmitUser      varchar(20),
  fCancelFlag      smallint not null default 0 check (fCancelFlag in (0, 1)),
  fCancelDate      date,
  fCancelUser      varchar(20),
  fQYAdress        varchar(100),
  fQuality         varchar(250),
  fDeliveryDate    date not null,
  fDeliveryMethod  varchar(100),
  fDeliveryAdress  varchar(100),
  fBalanceMethod   varchar(100),
  fEarnest         numeric(5,2),
  fTransportMethod varchar(100),
  fCasing          varchar(100),
  fCheck           varchar(200),
  fDissension      varchar(100),
  fOther           varchar(200),
  fEarnestType     char(1),
  fMaker           varchar(20),
  fSouthScale      varchar(50),
  fNorthScale      varchar(50),
  fSAType varchar(50), fSBType varchar(50), fSCType varchar(50), fSDType varchar(50), fSEType varchar(50),
  fNAType varchar(50), fNBType varchar(50), fNCType varchar(50), fNDType varchar(50), fNEType varchar(50),
  fSASpec varchar(50), fSBSpec varchar(50), fSCSpec varchar(50), fSDSpec varchar(50), fSESpec varchar(50),
  fNASpec varchar(50), fNBSpec varchar(50), fNCSpec varchar(50), fNDSpec varchar(50), fNESpec varchar(50),
  fSAScale varchar(50), fSBScale varchar(50), fSCScale varchar(50), fSDScale varchar(50), fSEScale varchar(50),
  fNAScale varchar(50), fNBScale varchar(50), fNCScale varchar(50), fNDScale varchar(50), fNEScale varchar(50),
  fSNotes          varchar(100),
  fNNotes          varchar(100),
  fOrderFlag       smallint not null default 0 check (fOrderFlag in (0, 1))  -- kept by the database
);
create index tContract_fCustomerID on tContract (fCustomerID);
comment on table tContract is '合同';

create table tContractSub (
  fSubID     integer generated always as identity primary key,
  fID        integer not null references tContract (fID) on delete cascade,
  fResID     integer not null references tProduct (fID),
  fQty       numeric(8,2),
  fUnitPrice numeric(10,2)
);
create index tContractSub_fID on tContractSub (fID);
comment on table tContractSub is '合同';
create index tContractSub_fResID on tContractSub (fResID);

-- Contracts are voided, never counteracted; an order made from one does not keep it
-- from being un-confirmed.
select fn_bill_register(7, 'tContract', array['tContractSub'], 'V', masterfree => array['fOrderFlag']);

alter table tSellOrder
  add constraint tSellOrder_fContractID_fkey foreign key (fContractID) references tContract (fID) on delete set null;

-- fOrderFlag of contract `id` from the orders that refer to it. The contract row is
-- locked first, so that the orders are read after any concurrent change has committed.
create function fn_contract_order_flag(id integer) returns void
language plpgsql as $$
declare
  ordered smallint;
begin
  if id is null then
    return;
  end if;
  perform 1 from tContract where fID = id for update;
  ordered := case when exists (select 1 from tSellOrder where fContractID = id and fCancelFlag = 0) then 1 else 0 end;
  update tContract set fOrderFlag = ordered where fID = id and fOrderFlag <> ordered;
end $$;

-- The order's contract is the contract whose number the order carries.
create function fn_sellorder_contract() returns trigger
language plpgsql as $$
begin
  if TG_OP = 'INSERT' or NEW.fContractNO is distinct from OLD.fContractNO then
    NEW.fContractID := (select fID from tContract where fNO = btrim(NEW.fContractNO));
  end if;
  return NEW;
end $$;

create trigger tr_sellorder_contract before insert or update of fContractNO on tSellOrder
  for each row execute function fn_sellorder_contract();

create function fn_sellorder_contract_flag() returns trigger
language plpgsql as $$
begin
  if TG_OP = 'INSERT' then
    perform fn_contract_order_flag(NEW.fContractID);
  elsif TG_OP = 'DELETE' then
    perform fn_contract_order_flag(OLD.fContractID);
  else
    perform fn_contract_order_flag(OLD.fContractID);
    if NEW.fContractID is distinct from OLD.fContractID then
      perform fn_contract_order_flag(NEW.fContractID);
    end if;
  end if;
  return null;
end $$;

create trigger tr_sellorder_contract_flag after insert or delete or update of fContractNO, fContractID, fCancelFlag on tSellOrder
  for each row execute function fn_sellorder_contract_flag();
