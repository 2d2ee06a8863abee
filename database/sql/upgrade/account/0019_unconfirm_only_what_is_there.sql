-- Un-confirming a bill takes back only what is still there: a receipt whose goods have
-- since gone out, or a transfer whose goods have left the receiving storage, is refused,
-- and the raise rolls the un-confirmation back with its ledger rows and totals. Taking
-- stock out below zero on a bill stays a warning the clerk answers at the time; a later
-- un-confirmation would instead hide that the goods went out. Counteraction is a bill of
-- its own and posts like any other.

create function fn_storageio_reversal_check() returns trigger
language plpgsql as $$
declare
  hit record;
begin
  select p.fCode, p.fName, s.fName as storage into hit
    from (select distinct on (n.fStorageID, n.fProductID) n.fStorageID, n.fProductID, n.fBalQty as bal,
                 sum(n.fOutQty - n.fInQty) over (partition by n.fStorageID, n.fProductID) as taken
            from added n join tStockPost sp on sp.fID = n.fPostID
           where sp.fReverses is not null
           order by n.fStorageID, n.fProductID, n.fID desc) x
    join tProduct p on p.fID = x.fProductID
    join tStorage s on s.fID = x.fStorageID
   where x.taken > 0 and x.bal < 0
   order by p.fCode
   limit 1;
  if found then
    raise exception '产品“%”（%）在“%”的库存已经发出，不能弃审！',
      btrim(hit.fCode), btrim(hit.fName), btrim(hit.storage) using errcode = '23514';
  end if;
  return null;
end $$;

create trigger t2_reversal_check after insert on tStorageIO
  referencing new table as added for each statement execute function fn_storageio_reversal_check();
