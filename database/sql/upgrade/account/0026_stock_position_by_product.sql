-- The stock position per product computed only for the products asked. vStorageState
-- summed the stock, the open purchase orders and the open produce orders' materials of
-- every product on each call, and the planner does not narrow those sums to the
-- products of a join: each material list of a purchase request aggregated all of them.
-- fn_storage_state(products) now computes the figures for a list of products, each sum
-- reading only those products' rows through the indexes on the product columns, and
-- vStorageState asks it for each of its products; the columns and their meanings stay.

create function fn_storage_state(products integer[])
returns table (fID integer, fCurNum numeric, fInWayNum numeric, fMinNum numeric, fUsedNum numeric)
language plpgsql stable as $$
#variable_conflict use_column
begin
  return query
  select p.fID, coalesce(s.qty, 0), coalesce(w.qty, 0), coalesce(p.fMinNum, 0)::numeric(14,2),
         coalesce(u.qty, 0) - coalesce(c.qty, 0)
    from tProduct p
    -- on hand in every storage
    left join (select t.fProductID, sum(t.fCurQty) as qty from tStorageTotal t
                where t.fProductID = any (products) group by t.fProductID) s
      on s.fProductID = p.fID
    -- in transit: ordered on open purchase orders and not yet received, returns ordered again
    left join (select l.fResID, sum(l.fQty - l.fIncomingQty + l.fBackQty) as qty
                 from tPurchaseOrderSub l join vPOWorking o on o.fID = l.fID
                where l.fResID = any (products) group by l.fResID) w
      on w.fResID = p.fID
    -- booked: per open produce order, what it needs less what its confirmed issues took,
    -- never below 0; that is all the open orders need (u) less, for each order with
    -- issues, the smaller of its need and what they took (c)
    left join (select b.fProductID, sum(b.fQty) as qty
                 from tProduceMateriel b join tProduceOrder o on o.fID = b.fID
                where b.fProductID = any (products)
                  and o.fSubmitFlag = 1 and o.fCancelFlag = 0 and o.fEndFlag = 0
                group by b.fProductID) u
      on u.fProductID = p.fID
    left join (select t.fResID, sum(least(t.qty, n.qty)) as qty
                 from (select h.fProduceID, l.fResID, sum(l.fQty) as qty
                         -- joined, not filtered by = any: the filter compares every
                         -- line with every product asked
                         from unnest(products) a(id) join tTakeMaterielSub l on l.fResID = a.id
                         join tTakeMateriel h on h.fID = l.fID
                        where h.fSubmitFlag = 1 and h.fCancelFlag = 0
                        group by h.fProduceID, l.fResID) t
                 join tProduceOrder o on o.fID = t.fProduceID
                 cross join lateral (select sum(b.fQty) as qty from tProduceMateriel b
                                      where b.fID = t.fProduceID and b.fProductID = t.fResID) n
                where o.fSubmitFlag = 1 and o.fCancelFlag = 0 and o.fEndFlag = 0
                  and n.qty is not null  -- issued beyond the order's list: nothing booked to lessen
                group by t.fResID) c
      on c.fResID = p.fID
   where p.fID = any (products);
end $$;

create or replace view vStorageState as
  select p.fID, s.fCurNum, s.fInWayNum, s.fMinNum::numeric(14,2) as fMinNum, s.fUsedNum
    from tProduct p cross join lateral fn_storage_state(array[p.fID]) s;

select fn_grant_client();
