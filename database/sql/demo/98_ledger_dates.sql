-- The demo book is made in one go, today; its partner ledgers are dated as if each bill
-- had been confirmed on its day (at the time it was posted). The bills were made in the
-- order of their days, so each partner's ledger stays in date order.

alter table tCustomerAccountIO disable trigger tr_accountio_append_only;
alter table tProviderAccountIO disable trigger tr_accountio_append_only;

do $$
declare
  m text;
begin
  for m in select distinct fMaster from tAccountPost loop
    execute format('update tCustomerAccountIO io set fDate = b.fSubmitDate + io.fDate::time '
                   'from tAccountPost p join %1$s b on b.fID = p.fBillID '
                   'where p.fID = io.fPostID and p.fMaster = %2$L and b.fSubmitDate is not null', m::regclass, m);
    execute format('update tProviderAccountIO io set fDate = b.fSubmitDate + io.fDate::time '
                   'from tAccountPost p join %1$s b on b.fID = p.fBillID '
                   'where p.fID = io.fPostID and p.fMaster = %2$L and b.fSubmitDate is not null', m::regclass, m);
  end loop;
end $$;

alter table tCustomerAccountIO enable trigger tr_accountio_append_only;
alter table tProviderAccountIO enable trigger tr_accountio_append_only;

-- the last receipt and payment dates as their bills have them
update tAccountC a set fLastDate = x.day
  from (select fCustomerID, max(fSubmitDate) + time '10:00' as day from tPayCustomer where fSubmitFlag = 1 group by 1) x
 where x.fCustomerID = a.fCustomerID;
update tAccountP a set fLastDate = x.day
  from (select fProviderID, max(fSubmitDate) + time '10:00' as day from tPayProvider where fSubmitFlag = 1 group by 1) x
 where x.fProviderID = a.fProviderID;
