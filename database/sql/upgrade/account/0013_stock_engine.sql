-- Version 13 of the account books: the stock engine. Stock on hand per storage and
-- product (tStorageTotal), the movement ledger (tStorageIO), the total per product
-- (vstoragetotal), the opening balance of a ledger period (pGetIniStorage), and one
-- posting shared by every bill that moves stock.
--
-- A bill family states once which of its line lists move stock and how:
--   select fn_stock_register('tTakeMateriel', 'tTakeMaterielSub', 'out', 'fOutDepot');
--   select fn_stock_register('tIncome', 'tIncomeSub', 'in', 'fDepotID', pricecolumn => 'fPrePrice');
--   select fn_stock_register('tMoveStorage', 'tMoveStorageSub', 'transfer', 'fOutDepot', tostorage => 'fInDepot');
--   select fn_stock_register('tCheck', 'tCheckSub', 'count', 'fStorageID',
--                            qtycolumn => 'fFactQty', bookcolumn => 'fAccountQty');
-- A transition bill registers its two lists, one 'out' and one 'in'. A storage column
-- is looked up in the line table first, then in the master.
--
-- What a bill has posted follows its state, not the call: while the bill counts
-- (confirmed, and for a voided family not voided) it has one live posting; confirming
-- posts its lines, un-confirming posts the reversal of exactly those ledger rows as new
-- rows. A counteraction is the reversing bill's confirmation with negated lines, so the
-- counteracted original keeps its posting. Calling the posting again changes nothing.
--
-- Quantities and costs. Every movement is a signed quantity d at a unit cost p:
-- receipts at their line's price, issues and transfers out at the storage's moving
-- average, a transfer's receiving side at the cost it left with, a reversal at the
-- cost of the row it reverses. With Q, A the balance and average before:
--   Q' = Q + d
--   A' = (Q·A + d·p) / Q'  when Q > 0 and Q' > 0 (an issue at A leaves A as it is;
--                           a reversal taking out more value than is left gives 0)
--   A' = p                 when d > 0 and Q <= 0: the movement that brings stock in
--                           after it ran out or below zero sets the average to its own
--                           cost, whatever the balance comes to
--   A' = A                 when d < 0 and Q' <= 0: taking out into or below zero keeps
--                           the last average, so further issues go out at the last known cost
-- A storage's first movement of a product starts from the product's cost price.
-- Averages are kept to 6 decimals (rounded half away from zero); the ledger shows them
-- to 2. Quantities are exact.
--
-- Locks. A posting first takes the total rows it touches (making missing ones) in the
-- order of product then storage, in one statement, and only then computes and writes;
-- two confirmations touching the same products wait for each other in that order and
-- cannot deadlock. Ledger rows are written per product in the bill's line order.
--
-- The ledger's fDate is the time the movement was recorded, read after the locks are
-- held, so for one storage and product the order of fID and of fDate agree.

create table tStorageTotal (
  fID        integer generated always as identity primary key,
  fStorageID integer not null references tStorage (fID),
  fProductID integer not null references tProduct (fID),
  fCurQty    numeric(14,2) not null default 0,
  fAvgCost   numeric(24,6) not null default 0,  -- moving average cost per unit
  unique (fStorageID, fProductID)
);
create index tStorageTotal_fProductID on tStorageTotal (fProductID);
comment on table tStorageTotal is '库存';

create view vstoragetotal as
  select fProductID, sum(fCurQty) as fQty from tStorageTotal group by fProductID;

-- Registrations of the line lists that move stock.
create table tStockRegistration (
  fID          integer generated always as identity primary key,
  fMaster      varchar(63) not null,
  fLines       varchar(63) not null,
  fKind        varchar(8) not null check (fKind in ('out', 'in', 'transfer', 'count')),
  fStorage     text not null,  -- the SQL expression of the storage, over l (line) and m (master)
  fToStorage   text,           -- a transfer's receiving storage
  fLineKey     varchar(63) not null,
  fProduct     varchar(63) not null,
  fQty         varchar(63) not null,
  fPrice       varchar(63),    -- a receipt's unit cost; none: at the moving average
  fBook        varchar(63),    -- a stocktake's book quantity at the freeze
  fName        varchar(50),    -- the ledger text; none: the bill type's name
  unique (fMaster, fLines, fKind)
);

-- One posting of a bill, or its reversal. A bill has at most one live posting.
create table tStockPost (
  fID       integer generated always as identity primary key,
  fBillType integer not null,
  fMaster   varchar(63) not null,
  fBillID   integer not null,
  fReverses integer references tStockPost (fID),  -- the posting this one reverses
  fReversed smallint not null default 0 check (fReversed in (0, 1)),
  fDate     timestamp(0) not null
);
create unique index tStockPost_live on tStockPost (fMaster, fBillID) where fReverses is null and fReversed = 0;

-- The ledger: appended to, never rewritten.
create table tStorageIO (
  fID        integer generated always as identity primary key,
  fStorageID integer not null,
  fProductID integer not null,
  fDate      timestamp(0) not null,
  fName      varchar(50),
  fNO        varchar(20),
  fInQty     numeric(10,2) not null default 0,
  fOutQty    numeric(10,2) not null default 0,
  fBalQty    numeric(14,2) not null,
  fPrePrice  numeric(10,2),
  fIOPrice   numeric(10,2),
  fMaker     varchar(20),
  fPostID    integer not null,
  fLineID    integer,
  fCostPrice numeric(24,6) not null,  -- the unit cost of the movement, unrounded
  fAvgCost   numeric(24,6) not null   -- the average after it, unrounded
);
-- one product in one storage over a period, and the last row before a date
create index tStorageIO_period on tStorageIO (fStorageID, fProductID, fDate, fID);
create index tStorageIO_fPostID on tStorageIO (fPostID);
comment on table tStorageIO is '库存台帐';

create function fn_storageio_append_only() returns trigger
language plpgsql as $$
begin
  raise exception '库存台帐只能追加，不能修改或删除！';
end $$;
create trigger tr_storageio_append_only before update or delete on tStorageIO
  for each row execute function fn_storageio_append_only();
create trigger tr_storageio_no_truncate before truncate on tStorageIO
  for each statement execute function fn_storageio_append_only();

-- The balance of a product in a storage before `date` and its average cost then. The
-- time is compared as the ledger's local time, so its index serves.
create function pGetIniStorage(storageid integer, productid integer, date timestamptz)
returns table (fBalQty numeric, fPrePrice numeric)
language sql stable as $$
  select coalesce(x.fBalQty, 0), coalesce(x.fPrePrice, 0)
  from (select 1) one
  left join lateral (select io.fBalQty, io.fPrePrice from tStorageIO io
                     where io.fStorageID = $1 and io.fProductID = $2 and io.fDate < $3::timestamp
                     order by io.fDate desc, io.fID desc limit 1) x on true
$$;

-- Applies the movements of posting `postid`, given in arrays in the order they happen
-- (grouped by product): storage, product, signed quantity, how the cost is taken
-- ('p' the given price, 'a' the storage's average, 'l' the cost of the movement before),
-- price, line, ledger text. Takes the total rows first (see the head of this step).
create function fn_stock_apply(postid integer, sts integer[], prods integer[], ds numeric[], modes text[],
                               prices numeric[], lks integer[], names text[], billno text, maker text)
  returns void
language plpgsql as $$
declare
  n constant integer := coalesce(array_length(ds, 1), 0);
  k_id integer[]; k_st integer[]; k_prod integer[]; k_qty numeric[]; k_avg numeric[];
  kn integer;
  recorded timestamp(0);
  -- the ledger rows
  o_bal numeric[] := '{}'; o_avg numeric[] := '{}'; o_cost numeric[] := '{}';
  i integer;
  j integer;
  a integer := 1;   -- the current product's first key
  b integer := 0;   -- and its last
  q numeric; avg numeric; d numeric; p numeric; q2 numeric; avg2 numeric;
  lastcost numeric;
begin
  if n = 0 then
    return;
  end if;
  -- a conflict's update that changes nothing still locks the row, without writing it
  insert into tStorageTotal as t (fStorageID, fProductID, fCurQty, fAvgCost)
  select k.st, k.prod, 0, coalesce(p.fPrePrice, 0)
  from (select distinct u.st, u.prod from unnest(sts, prods) u(st, prod)) k
  left join tProduct p on p.fID = k.prod
  order by k.prod, k.st
  on conflict (fStorageID, fProductID) do update set fCurQty = t.fCurQty where false;
  select array_agg(t.fID order by t.fProductID, t.fStorageID), array_agg(t.fStorageID order by t.fProductID, t.fStorageID),
         array_agg(t.fProductID order by t.fProductID, t.fStorageID),
         array_agg(t.fCurQty order by t.fProductID, t.fStorageID), array_agg(t.fAvgCost order by t.fProductID, t.fStorageID)
    into k_id, k_st, k_prod, k_qty, k_avg
  from tStorageTotal t
  join (select distinct u.st, u.prod from unnest(sts, prods) u(st, prod)) k
    on t.fStorageID = k.st and t.fProductID = k.prod;
  kn := array_length(k_id, 1);
  recorded := clock_timestamp()::timestamp(0);

  for i in 1 .. n loop
    if i = 1 or prods[i] <> prods[i - 1] then
      a := b + 1;
      while k_prod[a] <> prods[i] loop
        a := a + 1;
      end loop;
      b := a;
      while b < kn and k_prod[b + 1] = prods[i] loop
        b := b + 1;
      end loop;
    end if;
    j := a;
    while k_st[j] <> sts[i] loop
      j := j + 1;
    end loop;
    q := k_qty[j];
    avg := k_avg[j];
    d := ds[i];
    p := case modes[i] when 'p' then coalesce(prices[i], 0) when 'l' then lastcost else avg end;
    q2 := q + d;
    if q > 0 and q2 > 0 then
      avg2 := greatest(round((q * avg + d * p) / q2, 6), 0);
    elsif d > 0 then
      avg2 := p;
    else
      avg2 := avg;
    end if;
    k_qty[j] := q2;
    k_avg[j] := avg2;
    lastcost := p;
    o_bal[i] := q2;
    o_avg[i] := avg2;
    o_cost[i] := p;
  end loop;

  insert into tStorageIO (fStorageID, fProductID, fDate, fName, fNO, fInQty, fOutQty, fBalQty, fPrePrice, fIOPrice,
                          fMaker, fPostID, fLineID, fCostPrice, fAvgCost)
  select u.st, u.prod, recorded, left(u.nm, 50), left(billno, 20), greatest(u.d, 0), greatest(-u.d, 0), u.bal,
         round(u.av, 2), round(u.cost, 2), left(maker, 20), postid, u.lk, u.cost, u.av
  from unnest(sts, prods, ds, names, lks, o_bal, o_avg, o_cost) with ordinality
         as u(st, prod, d, nm, lk, bal, av, cost, ord)
  order by u.ord;

  update tStorageTotal t set fCurQty = u.qty, fAvgCost = u.av
  from unnest(k_id, k_qty, k_avg) u(id, qty, av)
  where t.fID = u.id and (t.fCurQty, t.fAvgCost) is distinct from (u.qty, u.av);
end $$;

-- The posting of every stock bill: brings what the bill has posted in line with its
-- state (see the head of this step). Runs as the owner, so clerks write stock only
-- through their bills.
create function fn_stock_post(billtype integer, id integer, transition text) returns void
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
  select b.fMaster, b.fCancelKind into m, kind from tBillTable b
  where b.fBillType = billtype and exists (select 1 from tStockRegistration s where s.fMaster = b.fMaster)
  order by b.fID limit 1;
  if m is null then
    return;
  end if;
  execute format('select to_jsonb(b) from %s b where fID = $1', m::regclass) into bill using id;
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

-- Declares that the lines `lines` of the registered bill table `master` move stock:
-- 'out' of `storage`, 'in' to it (at `pricecolumn`, or without one at the moving
-- average), a 'transfer' out of `storage` into `tostorage`, or a stocktake 'count'
-- (below). `ledgername` is the ledger's text (default: the bill type's name).
--
-- A stocktake line sets the book quantity of its product in the storage to the counted
-- quantity (`qtycolumn`) as of the freeze that gave its book quantity (`bookcolumn`):
-- it posts counted − book. The book quantity was read from tStorageTotal when the
-- storage was frozen (or the line typed), so every movement confirmed since is in the
-- current total and not in the book quantity: book after = current + counted − book
-- = counted + the movements since the freeze, none counted twice.
create function fn_stock_register(master text, lines text, kind text, storage text, tostorage text default null,
                                  qtycolumn text default 'fQty', pricecolumn text default null,
                                  productcolumn text default 'fResID', bookcolumn text default null,
                                  ledgername text default null) returns void
language plpgsql as $$
declare
  m constant regclass := master::regclass;
  l constant regclass := lines::regclass;
  lcols constant text[] := fn_bill_columns(lines::regclass);
  mcols constant text[] := fn_bill_columns(master::regclass);
  key text;
  c text;
  st text;
  st2 text;
begin
  if not exists (select 1 from tBillTable where fMaster = m::text and l::text = any (fLines)) then
    raise exception 'line table % is not registered with bill table %', l, m;
  end if;
  if kind not in ('out', 'in', 'transfer', 'count') then
    raise exception 'unknown stock movement %', kind;
  end if;
  if (kind = 'transfer') <> (tostorage is not null) then
    raise exception 'a transfer, and only a transfer, names its receiving storage';
  end if;
  if (kind = 'count') <> (bookcolumn is not null) then
    raise exception 'a stocktake, and only a stocktake, names its book quantity';
  end if;
  if pricecolumn is not null and kind <> 'in' then
    raise exception 'only a receipt names its price column';
  end if;
  foreach c in array array[qtycolumn, productcolumn] || array_remove(array[pricecolumn, bookcolumn], null) loop
    if not lower(c) = any (lcols) then
      raise exception 'line table % has no column %', l, c;
    end if;
  end loop;
  foreach c in array array_remove(array[storage, tostorage], null) loop
    if not lower(c) = any (lcols) and not lower(c) = any (mcols) then
      raise exception 'neither % nor % has a column %', l, m, c;
    end if;
  end loop;
  st := case when lower(storage) = any (lcols) then 'l.' else 'm.' end || quote_ident(lower(storage));
  if tostorage is not null then
    st2 := case when lower(tostorage) = any (lcols) then 'l.' else 'm.' end || quote_ident(lower(tostorage));
  end if;
  select a.attname into key
  from pg_index i join pg_attribute a on a.attrelid = i.indrelid and a.attnum = i.indkey[0]
  where i.indrelid = l and i.indisprimary and i.indnatts = 1;
  if key is null then
    raise exception 'line table % needs a primary key of one column', l;
  end if;
  insert into tStockRegistration (fMaster, fLines, fKind, fStorage, fToStorage, fLineKey, fProduct, fQty, fPrice,
                                  fBook, fName)
  values (m::text, l::text, kind, st, st2, key, lower(productcolumn), lower(qtycolumn), lower(pricecolumn),
          lower(bookcolumn), ledgername)
  on conflict (fMaster, fLines, fKind) do update
    set fStorage = excluded.fStorage, fToStorage = excluded.fToStorage, fLineKey = excluded.fLineKey,
        fProduct = excluded.fProduct, fQty = excluded.fQty, fPrice = excluded.fPrice, fBook = excluded.fBook,
        fName = excluded.fName;
  perform fn_bill_register_posting(m::text, 'fn_stock_post');
end $$;

-- The client reads stock and the registrations and writes none of them; it runs the
-- posting through its bills' triggers.
do $$
begin
  execute format('create or replace function fn_client_readonly() returns text[] language sql immutable as %L',
                 format('select %L::text[]', array(select distinct x from unnest(fn_client_readonly() ||
                   array['tstoragetotal', 'tstorageio', 'tstockpost', 'tstockregistration']) x order by 1)));
  execute format('create or replace function fn_client_definers() returns text[] language sql immutable as %L',
                 format('select %L::text[]', array(select distinct x from unnest(fn_client_definers() ||
                   array['fn_stock_post']) x order by 1)));
end $$;

select fn_grant_client();
