-- Bills whose confirmation cannot be taken back (a stocktake settles the stock once, a
-- receipt or payment is final): the registry marks them, and un-confirming one is
-- refused whatever path the update comes by.
--   select fn_bill_register_confirm_once('tCheck');

alter table tBillTable
  add column fConfirmOnce boolean not null default false;  -- no un-confirm once confirmed

create function fn_bill_refuse_unconfirm() returns trigger
language plpgsql as $$
begin
  raise exception '该单据审核后不能弃审！';
end $$;

-- Marks the registered bill table `master` as confirmed once. Its own trigger, so a
-- later fn_bill_register of the table (which replaces the guards) keeps it.
create function fn_bill_register_confirm_once(master text) returns void
language plpgsql as $$
declare
  m constant regclass := master::regclass;
begin
  if not exists (select 1 from tBillTable where fMaster = m::text) then
    raise exception 'bill table % is not registered', master;
  end if;
  update tBillTable set fConfirmOnce = true where fMaster = m::text;
  execute format('create or replace trigger tr_bill_confirm_once before update on %s for each row '
                 'when (OLD.fSubmitFlag = 1 and NEW.fSubmitFlag = 0) '
                 'execute function fn_bill_refuse_unconfirm()', m);
end $$;
