-- State of the account book itself, kept inside its own database so that the
-- database can refuse what an account book in effect no longer allows. The client
-- sets it together with tAccount.aTakeEffect of the system database.
create table tBookSetting (
  fID         smallint primary key default 1 check (fID = 1),
  fTakeEffect smallint not null default 0 check (fTakeEffect in (0, 1))
);
insert into tBookSetting (fID, fTakeEffect) values (1, 0);

create function fn_book_in_effect() returns boolean
language sql stable as $$
  select coalesce((select fTakeEffect = 1 from tBookSetting where fID = 1), false)
$$;
