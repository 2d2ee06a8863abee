-- Demo produce orders, one per line of the demo's open sell orders, a few in each
-- state: new, confirmed, voided, started and completed. Numbered by the numbering
-- procedures, saved new and then taken through their states as the windows do; the
-- plan and material flags a start needs are set as the planning bills would set them.
-- Without open sell orders nothing is added.

create function pg_temp.demo_produce(line integer, daysago integer, state text) returns void
language plpgsql as $$
declare
  id integer := (select innumber from pGetInNumber(14));
  who constant text := '系统管理员';
begin
  insert into tProduceOrder (fID, fNO, fSOID, fSOSubID, fProductID, fQty, fMLQty, fDate, fFinishDate, fMaker, fRemarks)
  select id, (select outnumber from pGetOutNumber(14)), o.fID, l.fSubID, l.fResID, round(l.fQty), round(l.fQty * 1.05),
         current_date - daysago, o.fShipDate, who, '按销售订单生产'
  from tSellOrderSub l join tSellOrder o on o.fID = l.fID
  where l.fSubID = line;
  if state = '未审核' then
    return;
  end if;
  update tProduceOrder set fSubmitFlag = 1, fSubmitDate = fDate + 1, fSubmitUser = who where fID = id;
  if state = '作废' then
    update tProduceOrder set fCancelFlag = 1, fCancelDate = fDate + 2, fCancelUser = who where fID = id;
    return;
  end if;
  if state = '审核' then
    return;
  end if;
  -- the material list the decomposition leaves, where the book keeps one
  if to_regclass('tproducemateriel') is not null then
    execute 'insert into tProduceMateriel (fID, fProductID, fQty) select fID, fProductID, fQty * 1.05 '
            'from tProduceOrder where fID = $1' using id;
  end if;
  update tProduceOrder set fMCFlag = '1', fPCFlag = '1' where fID = id;
  update tProduceOrder set fBeginFlag = 1, fBeginDate = fDate + 3 where fID = id;
  if state = '完成' then
    update tProduceOrder set fEndFlag = 1, fEndDate = fDate + 20 where fID = id;
  end if;
end $$;

do $$
declare
  lines integer[];
begin
  select array_agg(l.fSubID order by o.fID, l.fSubID) into lines
  from tSellOrderSub l join vSOWorking o on o.fID = l.fID;
  if coalesce(array_length(lines, 1), 0) < 4 then
    raise notice 'fewer than four open sell-order lines: no demo produce orders';
    return;
  end if;
  perform pg_temp.demo_produce(lines[1], 30, '完成');
  perform pg_temp.demo_produce(lines[2], 28, '启动');
  perform pg_temp.demo_produce(lines[3], 8, '审核');
  perform pg_temp.demo_produce(lines[3], 9, '作废');
  perform pg_temp.demo_produce(lines[4], 1, '未审核');
end $$;
