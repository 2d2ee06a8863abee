-- Least privilege in the system database. The owner role (the server's own login) owns
-- it; the login handed to clients works through the group role tessor_client, which
-- reads the list of account books and the schema version and nothing else: no
-- administrators, no password hashes, no connected clients, no session log. The only
-- thing it changes is the in-effect flag of an account book, and only to "in effect",
-- through fn_account_take_effect. The role must exist before this step runs (scripts/db
-- setup makes it; see README). A later step that adds what the client must read grants
-- it in fn_grant_client() and ends with
--   select fn_grant_client();

do $$
begin
  if not exists (select 1 from pg_roles where rolname = 'tessor_client') then
    raise exception '数据库角色 tessor_client 不存在，请先创建它（create role tessor_client nologin）再升级！';
  end if;
end $$;

-- bcrypt reads only the first 72 bytes of its input: the slow hash is taken over the
-- base64 text of the SHA-256 of the upper-cased password (44 bytes), and the stored
-- value is marked "sha256:" so that hashes made before are told apart and still accepted.
create or replace function fn_pwhash(p text) returns text
language sql volatile as $$
  select 'sha256:' || crypt(encode(digest(fn_ascii_upper(p), 'sha256'), 'base64'), gen_salt('bf', 8))
$$;

-- An empty or missing hash stands for the empty password.
create or replace function fn_pwcheck(p text, stored text) returns boolean
language sql stable as $$
  select case when coalesce(stored, '') = '' then coalesce(p, '') = ''
              when stored like 'sha256:%' then
                crypt(encode(digest(fn_ascii_upper(p), 'sha256'), 'base64'), substr(stored, 8)) = substr(stored, 8)
              else crypt(fn_ascii_upper(p), stored) = stored end
$$;

-- A hash of the kind fn_pwhash makes today (the empty password needs none).
create or replace function fn_pwcurrent(stored text) returns boolean
language sql immutable as $$
  select coalesce(stored, '') = '' or stored like 'sha256:%'
$$;

-- Puts account book `id` into effect; nothing takes it out again.
create function fn_account_take_effect(id integer) returns void
language sql security definer set search_path = public, pg_temp as $$
  update tAccount set aTakeEffect = 1 where aId = id and aTakeEffect <> 1
$$;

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
  execute 'grant select (aId, aName, aCompanyName, aDataBaseName, aTakeEffect) on tAccount to tessor_client';
  execute 'grant select on tSchemaVersion to tessor_client';
  for r in select p.oid::regprocedure as f, p.proname from pg_proc p join pg_namespace s on s.oid = p.pronamespace
           where s.nspname = 'public' and p.prosecdef loop
    execute format('revoke all on function %s from public', r.f);
    if r.proname in ('fn_account_take_effect') then
      execute format('grant execute on function %s to tessor_client', r.f);
    end if;
  end loop;
  execute 'revoke all on function fn_grant_client() from public';
end $$;

select fn_grant_client();
