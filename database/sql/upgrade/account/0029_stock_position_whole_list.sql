-- vStorageState summed over every product again, as it was before step 0026: a list of
-- all products (or most of them) reads the sums once this way, where asking
-- fn_storage_state product by product took seconds; one product is still found by its
-- key, the planner narrowing each sum to it. A list of some products (an order's
-- materials) asks fn_storage_state for them at once; both give the same figures.

create or replace view vStorageState as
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

select fn_grant_client();
