-- The client's emergency window takes an account book off the list (or deletes it) on
-- behalf of a server administrator. The client never sees a password hash and cannot
-- drop a database: it trades the administrator's code and password for a ticket here,
-- and Tessorsrv, which alone drops databases, redeems the ticket once.

create table tEmergencyTicket (
  eToken     text primary key,
  eManagerID integer not null,
  eAccountID integer not null,
  eDelete    smallint not null check (eDelete in (0, 1)),
  eIssued    timestamp(0) not null default localtimestamp(0)
);

-- A ticket for the book, or null when the code or password is wrong. The code is
-- compared as stored; the password as every password is (ASCII letters in any case).
-- Only an administrator who may delete account books gets one.
create function fn_emergency_ticket(code text, password text, accountid integer, deletebook boolean)
returns text
language plpgsql security definer set search_path = public, pg_temp as $$
declare
  m record;
  t text;
begin
  select sID, sOpeB into m from tSystemManager
   where sCode = code and fn_pwcheck(password, sPassword) limit 1;
  if not found then
    return null;
  end if;
  if coalesce(m.sOpeB, 0) <> 1 then
    raise exception '您没有删除帐套的权限！';
  end if;
  if not exists (select 1 from tAccount where aId = accountid) then
    raise exception '帐套不存在！';
  end if;
  delete from tEmergencyTicket where eIssued < localtimestamp(0) - interval '5 minutes';
  t := encode(gen_random_bytes(24), 'hex');
  insert into tEmergencyTicket (eToken, eManagerID, eAccountID, eDelete)
  values (t, m.sID, accountid, case when deletebook then 1 else 0 end);
  return t;
end $$;

create or replace function fn_grant_client() returns void
language plpgsql as $$
declare
  r record;
begin
  execute 'revoke all on schema public from public';
  execute 'grant usage on schema public to public';
  for r in select c.relname, c.relkind from pg_class c join pg_namespace s on s.oid = c.relnamespace
           where s.nspname = 'public' and c.relkind in ('r', 'v', 'm', 'p', 'S') loop
    execute format('revoke all on %I from public, tessor_client', r.relname);
  end loop;
  -- the emergency window lists the books with their folders, dates and makers
  execute 'grant select (aId, aName, aCompanyName, aDataBaseName, aTakeEffect, aFilePath, aDate, aUser) '
          'on tAccount to tessor_client';
  execute 'grant select on tSchemaVersion to tessor_client';
  for r in select p.oid::regprocedure as f, p.proname from pg_proc p join pg_namespace s on s.oid = p.pronamespace
           where s.nspname = 'public' and p.prosecdef loop
    execute format('revoke all on function %s from public', r.f);
    if r.proname in ('fn_account_take_effect', 'fn_emergency_ticket') then
      execute format('grant execute on function %s to tessor_client', r.f);
    end if;
  end loop;
  execute 'revoke all on function fn_grant_client() from public';
end $$;

select fn_grant_client();
