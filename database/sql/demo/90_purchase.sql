-- Demo purchase requests and purchase orders. A confirmed request for the materials of
-- the first decomposed produce order that is still open, its lines proposed from the stock
-- position as the request window proposes them; purchase orders for fabrics and trims
-- from the first providers in code order, a few in each state. Without providers or
-- materials nothing is added.

create function pg_temp.demo_po(prov integer, p1 integer, q1 numeric, u1 numeric, p2 integer, q2 numeric,
                                u2 numeric, daysago integer, state text) returns void
language plpgsql as $$
declare
  id integer := (select innumber from pGetInNumber(4));
begin
  insert into tPurchaseOrder (fID, fNO, fProvideID, fDate, fShipDate, fBuyer, fMaker, fRemarks)
  values (id, (select outnumber from pGetOutNumber(4)), prov, current_date - daysago, current_date - daysago + 15,
          (select fName from vBuyer order by fCode limit 1), '系统管理员',
          case when state = '结单' then '已全部到货' end);
  insert into tPurchaseOrderSub (fID, fResID, fQty, fUnitPrice) values (id, p1, q1, u1), (id, p2, q2, u2);
  if state = '未审核' then
    return;
  end if;
  update tPurchaseOrder set fSubmitFlag = 1, fSubmitDate = fDate + 1, fSubmitUser = '系统管理员' where fID = id;
  if state = '作废' then
    update tPurchaseOrder set fCancelFlag = 1, fCancelDate = fDate + 3, fCancelUser = '系统管理员' where fID = id;
  elsif state = '结单' then
    update tPurchaseOrder set fFinishFlag = 1, fFinishDate = fDate + 20, fFinishUser = '系统管理员' where fID = id;
  end if;
end $$;

do $$
declare
  v1 integer := (select fID from tProvider order by fCode limit 1);
  v2 integer := (select fID from tProvider order by fCode offset 1 limit 1);
  m integer[] := array(select p.fID from tProduct p join tProductType t on t.fID = p.fTypeID
                        where t.fCode like '03%' or t.fCode like '04%' order by p.fCode limit 4);
  ord record;
  rq integer;
begin
  if v1 is null or coalesce(array_length(m, 1), 0) < 4 then
    raise notice 'no demo providers or materials: no demo purchase orders';
    return;
  end if;
  v2 := coalesce(v2, v1);

  -- a request for the first open decomposed produce order
  select o.fID, o.fProductID, o.fQty into ord from tProduceOrder o
   where o.fSubmitFlag = 1 and o.fCancelFlag = 0 and o.fEndFlag = 0 and o.fMCFlag = '1'
   order by o.fNO limit 1;
  if ord.fID is not null then
    rq := (select innumber from pGetInNumber(17));
    insert into tPurchaseRequest (fID, fNO, fDate, fMaker, fProduceID, fProductID, fQty, fRequester, fRemarks)
    values (rq, (select outnumber from pGetOutNumber(17)), current_date - 6, '系统管理员', ord.fID, ord.fProductID,
            ord.fQty, (select fName from vStorageManager order by fCode limit 1), '按物料需求请购');
    insert into tPurchaseRequestSub (fID, fResID, fQty, fBOMQty, fStorageQty, fCanUseQty, fInWayQty)
    select rq, n.fProductID,
           least(n.need, greatest(s.fUsedNum - s.fCurNum - greatest(s.fInWayNum, 0) + s.fMinNum, 0)),
           n.need, s.fCurNum, greatest(s.fCurNum - (s.fUsedNum - n.need) - s.fMinNum, 0), greatest(s.fInWayNum, 0)
      from (select fProductID, sum(fQty) as need from tProduceMateriel where fID = ord.fID group by fProductID) n
      join vStorageState s on s.fID = n.fProductID;
    update tPurchaseRequest set fSubmitFlag = 1, fSubmitDate = fDate + 1, fSubmitUser = '系统管理员' where fID = rq;
  end if;

  -- purchase orders: open ones, a draft, a voided and a finished one
  perform pg_temp.demo_po(v1, m[1], 1200, 18.50, m[2], 800, 22.00, 20, '审核');
  perform pg_temp.demo_po(v2, m[3], 5000, 0.35, m[4], 3000, 0.12, 8, '审核');
  perform pg_temp.demo_po(v1, m[2], 600, 21.80, m[1], 400, 18.50, 2, '未审核');
  perform pg_temp.demo_po(v2, m[4], 2000, 0.15, m[3], 1000, 0.40, 45, '作废');
  perform pg_temp.demo_po(v1, m[1], 900, 18.00, m[3], 2000, 0.35, 70, '结单');
end $$;
