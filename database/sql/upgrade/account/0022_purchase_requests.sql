-- Purchase requests (bill type 17): the materials one decomposed produce order needs
-- and stock will not cover. Confirmed, not voided requests feed the purchase orders,
-- one request at a time or summed per material (vPurchasePlanning). The stock position
-- a request proposes its quantities from is vStorageState.

create table tPurchaseRequest (
  fID          integer primary key,
  fNO          varchar(20) not null unique,
  fDate        date not null default current_date,
  fMaker       varchar(50),
  fProduceID   integer not null references tProduceOrder (fID),
  fProductID   integer references tProduct (fID),
  fQty         numeric(10,2),
  fSubmitFlag  smallint not null default 0 check (fSubmitFlag in (0, 1)),
  fSubmitDate  date,
  fSubmitUser  varchar(50),
  fCancelFlag  smallint not null default 0 check (fCancelFlag in (0, 1)),
  fCancelDate  date,
  fCancelUser  varchar(50),
  fRequester   varchar(50),
  fRemarks     varchar(200)
);
comment on table tPurchaseRequest is '请购单';
create index tPurchaseRequest_fProduceID on tPurchaseRequest (fProduceID);
create index tPurchaseRequest_fSubmitFlag on tPurchaseRequest (fSubmitFlag);

create table tPurchaseRequestSub (
  fSubID      integer generated always as identity primary key,
  fID         integer not null references tPurchaseRequest (fID) on delete cascade,
  fResID      integer not null references tProduct (fID),
  fQty        numeric(10,2),
  fBOMQty     numeric(10,2),  -- what the produce order needs
  fStorageQty numeric(10,2),  -- the stock position when the quantity was proposed
  fCanUseQty  numeric(10,2),
  fInWayQty   numeric(10,2)
);
comment on table tPurchaseRequestSub is '请购单';
create index tPurchaseRequestSub_fID on tPurchaseRequestSub (fID);
create index tPurchaseRequestSub_fResID on tPurchaseRequestSub (fResID);

select fn_bill_register(17, 'tPurchaseRequest', array['tPurchaseRequestSub'], 'V');

-- A request is made against an open, decomposed produce order, which then stays confirmed.
create function fn_purchaserequest_order_check() returns trigger
language plpgsql as $$
begin
  if TG_OP = 'INSERT' or NEW.fProduceID is distinct from OLD.fProduceID then
    perform fn_bill_check_open('tProduceOrder', NEW.fProduceID, '生产单');
  end if;
  return NEW;
end $$;
create trigger tr_purchaserequest_order before insert or update of fProduceID on tPurchaseRequest
  for each row execute function fn_purchaserequest_order_check();
select fn_bill_register_use('tProduceOrder', 'tPurchaseRequest', 'fProduceID', '请购单', 'fCancelFlag = 0');

-- Per product: stock on hand in every storage, in transit (ordered on open purchase
-- orders and not yet received, returns ordered again), safety stock, and booked by
-- production (what the open decomposed produce orders need, less what their confirmed
-- issues took).
create view vStorageState as
  select p.fID,
         coalesce(s.qty, 0) as fCurNum,
         coalesce(w.qty, 0) as fInWayNum,
         coalesce(p.fMinNum, 0)::numeric(14,2) as fMinNum,
         coalesce(u.qty, 0) as fUsedNum
    from tProduct p
    left join (select fProductID, sum(fCurQty) as qty from tStorageTotal group by fProductID) s
      on s.fProductID = p.fID
    left join (select l.fResID, sum(l.fQty - l.fIncomingQty + l.fBackQty) as qty
                 from vPOWorking o join tPurchaseOrderSub l on l.fID = o.fID
                group by l.fResID) w
      on w.fResID = p.fID
    left join (select m.fProductID, sum(greatest(m.fQty - coalesce(t.qty, 0), 0)) as qty
                 from tProduceOrder o
                 join (select fID, fProductID, sum(fQty) as fQty from tProduceMateriel group by fID, fProductID) m
                   on m.fID = o.fID
                 left join (select h.fProduceID, l.fResID, sum(l.fQty) as qty
                              from tTakeMateriel h join tTakeMaterielSub l on l.fID = h.fID
                             where h.fSubmitFlag = 1 and h.fCancelFlag = 0
                             group by h.fProduceID, l.fResID) t
                   on t.fProduceID = o.fID and t.fResID = m.fProductID
                where o.fSubmitFlag = 1 and o.fCancelFlag = 0 and o.fEndFlag = 0
                group by m.fProductID) u
      on u.fProductID = p.fID;

-- One row per material of the confirmed, not voided requests: what they request in all
-- (fQty), and what unconfirmed purchase orders hold of it (fPOunSubmitQty).
create view vPurchasePlanning as
  select p.fID, p.fCode, p.fName, p.fColor, p.fSpec, p.fLevel, r.qty as fQty,
         coalesce(o.qty, 0)::numeric(12,2) as fPOunSubmitQty
    from (select l.fResID, sum(l.fQty)::numeric(12,2) as qty
            from tPurchaseRequest h join tPurchaseRequestSub l on l.fID = h.fID
           where h.fSubmitFlag = 1 and h.fCancelFlag = 0
           group by l.fResID) r
    join tProduct p on p.fID = r.fResID
    left join (select l.fResID, sum(l.fQty) as qty
                 from tPurchaseOrder h join tPurchaseOrderSub l on l.fID = h.fID
                where h.fSubmitFlag = 0
                group by l.fResID) o
      on o.fResID = r.fResID;

-- The query window confirms back and voids too.
insert into tBillRight (fBillType, fFunctionID)
select 17, f.fID from tFunction f
where f.fActionName = 'rePurchaseRequest'
on conflict do nothing;

select fn_grant_client();
