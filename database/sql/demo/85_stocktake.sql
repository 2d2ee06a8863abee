-- Demo stocktake: the trims storage (S02) frozen, counted by its storekeeper with a few
-- differences, the counts fetched beside the book and settled by one confirmed stocktake
-- imported from the freeze, as the windows do. Where the storage holds no trims yet,
-- a small receipt brings some in first. Without the storage or the trims nothing is added.

do $$
declare
  who constant text := '系统管理员';
  keeper constant text := '马丽';
  depot constant integer := (select fID from tStorage where fCode = 'S02');
  id integer;
begin
  if depot is null or not exists (select 1 from tProduct where fCode in ('T001', 'T002', 'T003', 'T004')) then
    return;
  end if;

  if not exists (select 1 from tStorageTotal where fStorageID = depot and fCurQty > 0) then
    id := (select innumber from pGetInNumber(22));
    insert into tMaterielIn (fID, fNO, fHandWorkNO, fDate, fMaker, fInDepot, fReceiver, fRemarks)
    values (id, (select outnumber from pGetOutNumber(22)), 'RK' || to_char(current_date - 8, 'MMDD'),
            current_date - 8, who, depot, keeper, '辅料到货入仓');
    insert into tMaterielInSub (fID, fResID, fQty, fPrePrice)
    select id, p.fID, v.qty, p.fPrePrice
      from (values ('T001', 20000), ('T002', 3000), ('T003', 3000), ('T004', 200)) as v(code, qty)
      join tProduct p on p.fCode = v.code
     order by v.code;
    update tMaterielIn set fSubmitFlag = 1, fSubmitDate = current_date - 8, fSubmitUser = who where fID = id;
  end if;

  -- the freeze, then the counts in two rounds: buttons short, a few zips damaged, thread found
  perform pFrostStorage(1, depot);
  insert into tStorageFact (fStorageID, fProductID, fQty, fDate, fUser)
  select depot, a.fProductID, round(greatest(a.fAccountQty + coalesce(d.diff, 0), 0) * x.part),
         localtimestamp(0) - interval '2 hours' + x.round * interval '40 minutes', keeper
    from tStorageAccount a
    join tProduct p on p.fID = a.fProductID
    left join (values ('T001', -120), ('T003', -6), ('T004', 2)) as d(code, diff) on d.code = p.fCode
    cross join (values (1, 0.6), (2, 0.4)) as x(round, part)
   where a.fStorageID = depot
   order by x.round, p.fCode;
  perform pGetStorageFact(depot);

  -- the stocktake, its lines imported from the freeze
  id := (select innumber from pGetInNumber(9));
  insert into tCheck (fID, fNO, fHandWorkNO, fDate, fMaker, fDepot, fCheckDate, fChecker, fRemarks)
  values (id, (select outnumber from pGetOutNumber(9)), 'PD' || to_char(current_date, 'MMDD'), current_date, who,
          depot, current_date, keeper, '月末辅料盘点');
  insert into tCheckSub (fID, fResID, fPrePrice, fAccountQty, fFactQty, fFrostDate)
  select id, fProductID, fPrePrice, fAccountQty, fFactQty, fDate
    from tStorageAccount where fStorageID = depot order by fID;
  update tCheck set fSubmitFlag = 1, fSubmitDate = current_date, fSubmitUser = who where fID = id;
end $$;
