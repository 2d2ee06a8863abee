-- Demo receipts, deliveries and returns: the first open purchase order partly received
-- into the fabric storage and a little of it sent back, a direct receipt of trims; the
-- first open sell order line with goods in stock partly delivered and a little of it
-- returned. Bills are numbered, saved and confirmed as the windows do, so stock, the
-- order lines and the partners' accounts are posted by the database.

-- A confirmed bill of type `billtype` in `master` (header columns and values as given,
-- numbering and the maker added) with the lines `lines` of products, quantities and prices.
create function pg_temp.demo_goods(billtype integer, master text, linetable text, cols text[], vals text[],
                                   products integer[], qtys numeric[], prices numeric[], daysago integer)
  returns integer
language plpgsql as $$
declare
  id constant integer := (select innumber from pGetInNumber(billtype));
  who constant text := '系统管理员';
begin
  execute format('insert into %s (fID, fNO, fDate, fMaker, %s) values ($1, $2, current_date - $3, $4, %s)',
                 master::regclass, array_to_string(cols, ', '),
                 (select string_agg(quote_nullable(v), ', ') from unnest(vals) v))
    using id, (select outnumber from pGetOutNumber(billtype)), daysago, who;
  execute format('insert into %s (fID, fResID, fQty, fUnitPrice) '
                 'select $1, u.p, u.q, u.u from unnest($2, $3, $4) with ordinality as u(p, q, u, n) order by u.n',
                 linetable::regclass)
    using id, products, qtys, prices;
  execute format('update %s set fSubmitFlag = 1, fSubmitDate = current_date - $2, fSubmitUser = $3 where fID = $1',
                 master::regclass)
    using id, daysago, who;
  return id;
end $$;

do $$
declare
  po record;
  so record;
  fabrics constant integer := coalesce((select fID from tStorage where fCode = 'S01'),
                                       (select fID from tStorage order by fCode limit 1));
  trims constant integer := coalesce((select fID from tStorage where fCode = 'S02'), fabrics);
  keeper constant text := (select fName from vStorageManager order by fCode limit 1);
  v2 integer;
begin
  if fabrics is null then
    raise notice 'no demo storages: no demo receipts and deliveries';
    return;
  end if;

  -- the first open purchase order: its lines received in part, some of the first sent back
  select o.fID, o.fProvideID, array_agg(l.fResID order by l.fSubID) as products,
         array_agg(round(l.fQty * 0.75) order by l.fSubID) as qtys,
         array_agg(l.fUnitPrice order by l.fSubID) as prices
    into po
    from vPOWorking o join tPurchaseOrderSub l on l.fID = o.fID
   group by o.fID, o.fNO, o.fProvideID order by o.fNO limit 1;
  if po.fID is not null then
    perform pg_temp.demo_goods(5, 'tPOIncoming', 'tPOIncomingSub',
                               array['fPOID', 'fProvideID', 'fInDepot', 'fInType', 'fConsignee', 'fHandWorkNO', 'fRemarks'],
                               array[po.fID::text, po.fProvideID::text, fabrics::text, '0', keeper, 'SH1208',
                                     '首批到货'],
                               po.products, po.qtys, po.prices, 6);
    perform pg_temp.demo_goods(6, 'tPOBack', 'tPOBackSub',
                               array['fPOID', 'fProvideID', 'fOutDepot', 'fOutType', 'fPayType', 'fConsignee',
                                     'fRemarks'],
                               array[po.fID::text, po.fProvideID::text, fabrics::text, '0', '0', keeper, '色差退回'],
                               po.products[1:1], array[round(po.qtys[1] * 0.04)], po.prices[1:1], 4);
  end if;

  -- a direct receipt of trims from the second provider
  v2 := (select fID from tProvider order by fCode offset 1 limit 1);
  if v2 is not null then
    perform pg_temp.demo_goods(5, 'tPOIncoming', 'tPOIncomingSub',
                               array['fProvideID', 'fInDepot', 'fInType', 'fConsignee', 'fRemarks'],
                               array[v2::text, trims::text, '1', keeper, '零星采购'],
                               array(select p.fID from tProduct p join tProductType t on t.fID = p.fTypeID
                                      where t.fCode like '04%' order by p.fCode limit 2),
                               array[500, 300]::numeric[], array[0.20, 0.50]::numeric[], 3);
  end if;

  -- the first open sell order line whose product is in stock: half of what can go, delivered
  select o.fID, o.fCustomerID, l.fResID, l.fUnitPrice, t.fStorageID,
         floor(least(l.fQty - l.fOutQty, t.fCurQty) / 2) as qty
    into so
    from vSOWorking o join tSellOrderSub l on l.fID = o.fID
    join tStorageTotal t on t.fProductID = l.fResID and t.fCurQty > 1
   order by o.fNO, l.fSubID, t.fCurQty desc limit 1;
  if so.fID is null then
    raise notice 'no open sell order line with goods in stock: no demo deliveries';
    return;
  end if;
  perform pg_temp.demo_goods(2, 'tSellOut', 'tSellOutSub',
                             array['fSOID', 'fCustomerID', 'fOutDepot', 'fOutType', 'fShipper', 'fRemarks'],
                             array[so.fID::text, so.fCustomerID::text, so.fStorageID::text, '0', keeper, '首批发货'],
                             array[so.fResID], array[so.qty], array[so.fUnitPrice], 2);
  if so.qty >= 10 then
    perform pg_temp.demo_goods(3, 'tSellBack', 'tSellBackSub',
                               array['fSOID', 'fCustomerID', 'fInDepot', 'fInType', 'fPayType', 'fConsignee',
                                     'fRemarks'],
                               array[so.fID::text, so.fCustomerID::text, so.fStorageID::text, '0', '0', keeper,
                                     '包装破损退回'],
                               array[so.fResID], array[floor(so.qty / 10)], array[so.fUnitPrice], 1);
  end if;
end $$;
