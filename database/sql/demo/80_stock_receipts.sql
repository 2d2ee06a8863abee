-- Demo stock: fabrics and trims received into their storages, the first running produce
-- order's finished goods handed in by the sewing workshop, and one product income moving
-- part of them into the finished-goods storage. Bills are numbered by the numbering
-- procedures, saved and then confirmed as the windows do, so the stock engine posts them.
-- Without a running produce order the workshop's bills are left out.

create function pg_temp.demo_products_in(storage text, dept text, keeper text, daysago integer, remarks text,
                                          codes text[], qtys numeric[]) returns void
language plpgsql as $$
declare
  id constant integer := (select innumber from pGetInNumber(22));
  who constant text := '系统管理员';
begin
  insert into tMaterielIn (fID, fNO, fHandWorkNO, fDate, fMaker, fInDepot, fInDep, fReceiver, fRemarks)
  values (id, (select outnumber from pGetOutNumber(22)), 'RK' || to_char(current_date - daysago, 'MMDD'),
          current_date - daysago, who, (select fID from tStorage where fCode = storage),
          (select fID from tDepartment where fCode = dept), keeper, remarks);
  insert into tMaterielInSub (fID, fResID, fQty, fPrePrice)
  select id, p.fID, u.qty, p.fPrePrice
    from unnest(codes, qtys) with ordinality as u(code, qty, n)
    join tProduct p on p.fCode = u.code
   order by u.n;
  update tMaterielIn set fSubmitFlag = 1, fSubmitDate = current_date - daysago, fSubmitUser = who where fID = id;
end $$;

select pg_temp.demo_products_in('S01', '05', '马丽', 12, '面料到货入仓',
  array['F001', 'F002', 'F003', 'F004', 'F005', 'F006', 'F007', 'F010'],
  array[3000, 2000, 2500, 2500, 1800, 300, 300, 600]::numeric[]);
select pg_temp.demo_products_in('S02', '05', '马丽', 10, '辅料到货入仓',
  array['T001', 'T002', 'T003', 'T004', 'T005', 'T006', 'T007', 'T008'],
  array[50000, 3000, 3000, 200, 10000, 10000, 10000, 10000]::numeric[]);

do $$
declare
  o record;
  id integer;
  who constant text := '系统管理员';
begin
  select a.fID, a.fProductID, a.fQty, p.fCode into o
    from tProduceOrder a join tProduct p on p.fID = a.fProductID
   where a.fSubmitFlag = 1 and a.fCancelFlag = 0 and a.fBeginFlag = 1 and a.fEndFlag = 0
   order by a.fID limit 1;
  if o.fID is null then
    raise notice 'no running produce order: no demo product income';
    return;
  end if;
  -- the sewing workshop hands the order's goods in, waiting for ironing and packing
  perform pg_temp.demo_products_in('S03', '04-2', '孙伟', 3, '缝制车间完工交仓',
                                   array[o.fCode], array[greatest(round(o.fQty * 0.6), 1)]);
  -- ironed and packed: part of them into the finished-goods storage
  id := (select innumber from pGetInNumber(18));
  insert into tProductIncome (fID, fNO, fDate, fMaker, fProduceID, fProductID, fQty, fDOID, fType,
                              fOutDepot, fOutDep, fShipper, fInDepot, fInDep, fReceiver, fRemarks)
  values (id, (select outnumber from pGetOutNumber(18)), current_date - 1, who, o.fID, o.fProductID, o.fQty,
          (select fID from vProduceProcess where fOrderID = o.fID order by fSecID, fID limit 1), '0',
          (select fID from tStorage where fCode = 'S03'), (select fID from tDepartment where fCode = '04-3'), '孙伟',
          (select fID from tStorage where fCode = 'S04'), (select fID from tDepartment where fCode = '05'), '郭强',
          '整烫包装完毕入成品仓');
  insert into tProductIncomeSub (fID, fResID, fQty, fPrePrice)
  select id, o.fProductID, greatest(round(o.fQty * 0.4), 1), p.fPrePrice from tProduct p where p.fID = o.fProductID;
  update tProductIncome set fSubmitFlag = 1, fSubmitDate = current_date - 1, fSubmitUser = who where fID = id;
end $$;
