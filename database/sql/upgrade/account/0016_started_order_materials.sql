-- Starting production needs the order's confirmed material list, so once an order has
-- started the list stays confirmed: un-confirming it would leave a running order with
-- no list and let it be rebuilt under the bills that already drew on it.

create or replace function fn_produceorder_mcflag() returns trigger
language plpgsql as $$
begin
  if NEW.fMCFlag = OLD.fMCFlag then
    return NEW;
  end if;
  if OLD.fMCFlag = '0' and not exists (select 1 from tProduceMateriel m where m.fID = NEW.fID) then
    raise exception '当前生产单还没有物料需求，不能审核！' using errcode = '23514';
  end if;
  if NEW.fMCFlag = '0' and OLD.fMCFlag = '2' then
    raise exception '当前生产单已经申请采购，不能取消审核物料需求！' using errcode = '23514';
  end if;
  if NEW.fMCFlag = '0' and OLD.fBeginFlag <> 0 then
    raise exception '当前生产单已经启动生产，不能取消审核物料需求！' using errcode = '23514';
  end if;
  return NEW;
end $$;
