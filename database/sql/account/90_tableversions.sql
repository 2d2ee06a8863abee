-- A change counter per table that the client's lookup lists read. A list remembers the
-- counters it was read at and is read again once one has moved on. The counter moves
-- with the writing transaction, so a reader sees it only together with the change.
--
-- Product and partner rows are also written by the postings of bills (current stock,
-- balances); those columns move no counter, so confirming bills does not make every
-- open window read its lists again.

create table tTableVersion (
  fTable   varchar(64) primary key,
  fVersion bigint not null default 0
);
comment on table tTableVersion is '数据表版本';

create function fn_table_version_bump() returns trigger
language plpgsql security definer set search_path = public, pg_temp as $$
begin
  insert into tTableVersion (fTable, fVersion) values (lower(TG_TABLE_NAME), 1)
  on conflict (fTable) do update set fVersion = tTableVersion.fVersion + 1;
  return null;
end $$;

create trigger t9_version after insert or delete or truncate
  or update of fCode, fName, fSpec, fColor, fLevel, fUnitsName, fPrePrice, fTypeID, fTypeCode, fStatus
  on tProduct for each statement execute function fn_table_version_bump();
create trigger t9_version after insert or delete or truncate
  or update of fCode, fName, fFullName, fAreaID, fAreaCode, fAddress, fTel, fFax, fRelation, fStatus
  on tCustomer for each statement execute function fn_table_version_bump();
create trigger t9_version after insert or delete or truncate
  or update of fCode, fName, fFullName, fAreaID, fAreaCode, fAddress, fTel, fFax, fRelation, fStatus
  on tProvider for each statement execute function fn_table_version_bump();

do $$
declare
  t text;
begin
  foreach t in array array['tEmployee', 'tEType', 'tDepartment', 'tStorage', 'tUnits', 'tArea',
                           'tProductType', 'tPType'] loop
    execute format('create trigger t9_version after insert or update or delete or truncate on %I '
                   'for each statement execute function fn_table_version_bump()', lower(t));
  end loop;
end $$;

insert into tTableVersion (fTable)
select lower(t) from unnest(array['tProduct', 'tCustomer', 'tProvider', 'tEmployee', 'tEType', 'tDepartment',
                                  'tStorage', 'tUnits', 'tArea', 'tProductType', 'tPType']) t;
