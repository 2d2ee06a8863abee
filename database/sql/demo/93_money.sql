-- Demo receipts, payments and charges over the last month: the first two customers and
-- providers that owe or are owed something pay part of it, one in advance, one drawing on
-- its deposit; a freight charge to a customer and a processing charge from a provider.
-- Each bill is numbered, saved and confirmed on its day (before the goods bills of the
-- last week), so the partners' statements show a living month.

-- A confirmed money bill of type `billtype` in `master` for `partner`, made and confirmed
-- `daysago` days ago; settles at most what the partner owes then.
create function pg_temp.demo_money(billtype integer, master text, partnercol text, partner integer, amount numeric,
                                   settle numeric, paytype text, useremain integer, daysago integer, remarks text)
  returns void
language plpgsql as $$
declare
  id constant integer := (select innumber from pGetInNumber(billtype));
  owed numeric;
  deposit numeric;
  cashier constant text := (select fName from vCashier order by fCode limit 1);
begin
  if partner is null then
    return;
  end if;
  execute format('select fPaySum, fRemain from %s where %s = $1',
                 case partnercol when 'fCustomerID' then 'tAccountC' else 'tAccountP' end,
                 case partnercol when 'fCustomerID' then 'fCustomerID' else 'fProviderID' end)
    into owed, deposit using partner;
  if settle is null then  -- a charge
    execute format('insert into %s (fID, fNO, fDate, fMaker, %s, fMustPaySum, fCanUseRemain, fSum, fDescription, '
                   'fCashier, fRemarks) values ($1, $2, current_date - $3, ''系统管理员'', $4, $5, $6, $7, $8, $9, $8)',
                   master::regclass, partnercol)
      using id, (select outnumber from pGetOutNumber(billtype)), daysago, partner, owed, deposit, amount, remarks,
            cashier;
  else
    settle := least(settle, greatest(owed, 0), amount + case when useremain = 1 then deposit else 0 end);
    execute format('insert into %s (fID, fNO, fDate, fMaker, %s, fPayType, fMustPaySum, fCanUseRemain, fSum, '
                   'fPaySum, fUseRemain, fPayMode, fPaySource, fCashier, fRemarks) '
                   'values ($1, $2, current_date - $3, ''系统管理员'', $4, $5, $6, $7, $8, $9, $10, ''银行转帐'', '
                   '''工商银行'', $11, $12)',
                   master::regclass, partnercol)
      using id, (select outnumber from pGetOutNumber(billtype)), daysago, partner, paytype, owed, deposit, amount,
            settle, useremain, cashier, remarks;
  end if;
  execute format('update %s set fSubmitFlag = 1, fSubmitDate = current_date - $2, fSubmitUser = ''系统管理员'' '
                 'where fID = $1', master::regclass)
    using id, daysago;
end $$;

do $$
declare
  c1 constant integer := (select a.fCustomerID from tAccountC a join tCustomer c on c.fID = a.fCustomerID
                          where a.fPaySum > 0 order by c.fCode limit 1);
  c2 constant integer := (select a.fCustomerID from tAccountC a join tCustomer c on c.fID = a.fCustomerID
                          where a.fPaySum > 0 order by c.fCode offset 1 limit 1);
  p1 constant integer := (select a.fProviderID from tAccountP a join tProvider p on p.fID = a.fProviderID
                          where a.fPaySum > 0 order by p.fCode limit 1);
  p2 constant integer := (select a.fProviderID from tAccountP a join tProvider p on p.fID = a.fProviderID
                          where a.fPaySum > 0 order by p.fCode offset 1 limit 1);
begin
  perform pg_temp.demo_money(16, 'tPayCustomer', 'fCustomerID', c1, 5000, 5000, '0', 0, 27, '上月货款');
  perform pg_temp.demo_money(21, 'tChargeCustomer', 'fCustomerID', c1, 350, null, null, null, 21, '代垫运费');
  perform pg_temp.demo_money(16, 'tPayCustomer', 'fCustomerID', c1, 3000, 2000, '0', 0, 16, '货款，余额转定金');
  perform pg_temp.demo_money(16, 'tPayCustomer', 'fCustomerID', c2, 2000, 0, '1', 0, 13, '新订单预收款');
  perform pg_temp.demo_money(16, 'tPayCustomer', 'fCustomerID', c2, 8000, 10000, '0', 1, 9, '货款，使用定金');
  perform pg_temp.demo_money(15, 'tPayProvider', 'fProviderID', p1, 20000, 20000, '0', 0, 24, '面料款');
  perform pg_temp.demo_money(20, 'tChargeProvider', 'fProviderID', p1, 800, null, null, null, 18, '加工费');
  perform pg_temp.demo_money(15, 'tPayProvider', 'fProviderID', p2, 3000, 3000, '0', 0, 8, '辅料款');
end $$;
