-- Stock transfers (移仓单, bill type 8) and transitions (形态转换单, bill type 13).
--
-- A transfer moves its lines out of the issuing storage (fOutDepot) into the receiving
-- storage (fInDepot): each line leaves at the issuing storage's moving average and
-- arrives at that same cost.
--
-- A transition records a change of form: its upper list (tTransitionSubS, what is
-- converted) goes out of the issuing storage at that storage's moving average, its
-- lower list (tTransitionSubD, what the conversion gives) comes into the receiving
-- storage at the lines' unit cost. The two storages may be the same.
--
-- Both are counteracted: the reversing bill posts the negated lines.

create table tTransfer (
  fID         integer primary key,
  fNO         varchar(20) not null unique,
  fHandWorkNO varchar(20),
  fDate       date not null default current_date,
  fMaker      varchar(20),
  fOutDepot   integer not null references tStorage (fID),
  fInDepot    integer not null references tStorage (fID),
  fShipper    varchar(50),
  fConsignee  varchar(50),
  fRemarks    varchar(100),
  fSubmitFlag smallint not null default 0 check (fSubmitFlag in (0, 1)),
  fSubmitDate date,
  fSubmitUser varchar(20),
  fCancelFlag smallint not null default 0 check (fCancelFlag in (0, 1)),
  fCancelDate date,
  fCancelUser varchar(20),
  fCancelNO   varchar(20),
  fBeCancel   smallint not null default 0 check (fBeCancel in (0, 1)),
  constraint tTransfer_depots check (fOutDepot <> fInDepot)
);
comment on table tTransfer is '移仓单';
create index tTransfer_fOutDepot on tTransfer (fOutDepot);
create index tTransfer_fInDepot on tTransfer (fInDepot);
create index tTransfer_fSubmitFlag on tTransfer (fSubmitFlag);

create table tTransferSub (
  fSubID    integer generated always as identity primary key,
  fID       integer not null references tTransfer (fID) on delete cascade,
  fResID    integer not null references tProduct (fID),
  fQty      numeric(10,2),
  fPrePrice numeric(10,2)
);
create index tTransferSub_fID on tTransferSub (fID);
create index tTransferSub_fResID on tTransferSub (fResID);
comment on table tTransferSub is '移仓单';

create table tTransition (like tTransfer including defaults including comments);
alter table tTransition add primary key (fID);
alter table tTransition add unique (fNO);
alter table tTransition add check (fSubmitFlag in (0, 1));
alter table tTransition add check (fCancelFlag in (0, 1));
alter table tTransition add check (fBeCancel in (0, 1));
alter table tTransition add foreign key (fOutDepot) references tStorage (fID);
alter table tTransition add foreign key (fInDepot) references tStorage (fID);
comment on table tTransition is '形态转换单';
create index tTransition_fOutDepot on tTransition (fOutDepot);
create index tTransition_fInDepot on tTransition (fInDepot);
create index tTransition_fSubmitFlag on tTransition (fSubmitFlag);

-- the upper list: what is converted
create table tTransitionSubS (
  fSubID    integer generated always as identity primary key,
  fID       integer not null references tTransition (fID) on delete cascade,
  fResID    integer not null references tProduct (fID),
  fQty      numeric(10,2),
  fPrePrice numeric(12,4)
);
create index tTransitionSubS_fID on tTransitionSubS (fID);
create index tTransitionSubS_fResID on tTransitionSubS (fResID);
comment on table tTransitionSubS is '形态转换单';

-- the lower list: what the conversion gives
create table tTransitionSubD (
  fSubID    integer generated always as identity primary key,
  fID       integer not null references tTransition (fID) on delete cascade,
  fResID    integer not null references tProduct (fID),
  fQty      numeric(10,2),
  fPrePrice numeric(10,2)
);
create index tTransitionSubD_fID on tTransitionSubD (fID);
create index tTransitionSubD_fResID on tTransitionSubD (fResID);
comment on table tTransitionSubD is '形态转换单';

-- Postings find the bill in whichever table of its bill type holds it: bill types
-- 8 and 13 now have tables of their own, and another table registered for the same
-- type (a shared master, a test's own family) is no longer mistaken for them.
create or replace function fn_stock_post(billtype integer, id integer, transition text) returns void
language plpgsql security definer set search_path = public, pg_temp as $$
declare
  m text;
  kind char(1);
  bill jsonb;
  counts boolean;
  live integer;
  postid integer;
  typename text;
  who text;
  r record;
  parts text[] := '{}';
  mv record;
begin
  -- the registered table that holds the bill (internal IDs are drawn per bill type)
  for r in select b.fMaster, b.fCancelKind from tBillTable b
           where b.fBillType = billtype and exists (select 1 from tStockRegistration s where s.fMaster = b.fMaster)
           order by b.fID loop
    execute format('select to_jsonb(b) from %s b where fID = $1', r.fMaster::regclass) into bill using id;
    if bill is not null then
      m := r.fMaster;
      kind := r.fCancelKind;
      exit;
    end if;
  end loop;
  if bill is null then
    return;
  end if;
  counts := fn_bill_flag(bill, 'fsubmitflag') = 1 and not (kind = 'V' and fn_bill_flag(bill, 'fcancelflag') = 1);
  select fID into live from tStockPost
  where fMaster = m and fBillID = id and fReverses is null and fReversed = 0 for update;
  who := coalesce(nullif(btrim(bill->>'fsubmituser'), ''), btrim(bill->>'fmaker'));
  typename := (select btrim(fName) from tBillType where fID = billtype);

  if counts and live is null then
    insert into tStockPost (fBillType, fMaster, fBillID, fDate)
    values (billtype, m, id, localtimestamp(0)) returning fID into postid;
    for r in select * from tStockRegistration where fMaster = m order by fID loop
      parts := parts || format(
        'select %s as reg, %L::text as kind, %L::text as nm, l.%I as lk, l.%I as prod, (%s)::integer as st, '
        '(%s)::integer as st2, coalesce(l.%I, 0)::numeric as qty, (%s)::numeric as price, '
        'coalesce((%s)::numeric, 0) as book from %s l join %s m on m.fID = l.fID where l.fID = $1',
        r.fID, r.fKind, coalesce(r.fName, typename), r.fLineKey, r.fProduct, r.fStorage,
        coalesce(r.fToStorage, 'null'), r.fQty, coalesce('l.' || quote_ident(r.fPrice), 'null'),
        coalesce('l.' || quote_ident(r.fBook), 'null'), r.fLines::regclass, m::regclass);
    end loop;
    execute format(
      'with q as (%s), '
      'mv as (select prod, st, case kind when ''out'' then -qty when ''transfer'' then -qty '
      '                                  when ''count'' then qty - book else qty end as d, '
      '              case when kind = ''in'' and price is not null then ''p'' else ''a'' end as mode, '
      '              price, reg, lk, nm, 1 as leg from q '
      '       union all '
      '       select prod, st2, qty, ''l'', null, reg, lk, nm, 2 from q where kind = ''transfer'') '
      'select array_agg(st order by prod, reg, lk, leg) as sts, array_agg(prod order by prod, reg, lk, leg) as prods, '
      '       array_agg(d order by prod, reg, lk, leg) as ds, array_agg(mode order by prod, reg, lk, leg) as modes, '
      '       array_agg(price order by prod, reg, lk, leg) as prices, array_agg(lk order by prod, reg, lk, leg) as lks, '
      '       array_agg(nm order by prod, reg, lk, leg) as nms, bool_or(st is null) as nostorage '
      'from mv where d <> 0 and prod is not null',
      array_to_string(parts, ' union all '))
      into mv using id;
    if mv.nostorage then
      raise exception '% % 没有指定仓库，不能审核！', coalesce(typename, '单据'), btrim(bill->>'fno');
    end if;
    perform fn_stock_apply(postid, mv.sts, mv.prods, mv.ds, mv.modes, mv.prices, mv.lks, mv.nms,
                           btrim(bill->>'fno'), who);
  elsif not counts and live is not null then
    insert into tStockPost (fBillType, fMaster, fBillID, fReverses, fDate)
    values (billtype, m, id, live, localtimestamp(0)) returning fID into postid;
    update tStockPost set fReversed = 1 where fID = live;
    -- the rows in reverse, each at the cost it was recorded with
    select array_agg(fStorageID order by fProductID, fID desc) as sts,
           array_agg(fProductID order by fProductID, fID desc) as prods,
           array_agg(fOutQty - fInQty order by fProductID, fID desc) as ds,
           array_agg('p'::text order by fProductID, fID desc) as modes,
           array_agg(fCostPrice order by fProductID, fID desc) as prices,
           array_agg(fLineID order by fProductID, fID desc) as lks,
           array_agg(left(coalesce(fName, '') || '(弃审)', 50) order by fProductID, fID desc) as nms
      into mv
    from tStorageIO where fPostID = live;
    perform fn_stock_apply(postid, mv.sts, mv.prods, mv.ds, mv.modes, mv.prices, mv.lks, mv.nms,
                           btrim(bill->>'fno'), who);
  end if;
end $$;

select fn_bill_register(8, 'tTransfer', array['tTransferSub'], 'C');
select fn_bill_register(13, 'tTransition', array['tTransitionSubS', 'tTransitionSubD'], 'C');

select fn_stock_register('tTransfer', 'tTransferSub', 'transfer', 'fOutDepot', tostorage => 'fInDepot');
select fn_stock_register('tTransition', 'tTransitionSubS', 'out', 'fOutDepot');
select fn_stock_register('tTransition', 'tTransitionSubD', 'in', 'fInDepot', pricecolumn => 'fPrePrice');

-- The query windows counteract too.
insert into tBillRight (fBillType, fFunctionID)
select v.b, v.f from (values (8, 421), (13, 420)) as v(b, f)
where exists (select 1 from tFunction where fID = v.f)
on conflict do nothing;

select fn_grant_client();
