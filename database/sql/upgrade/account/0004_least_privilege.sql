-- Least privilege in the account books: the login handed to clients works through the
-- group role tessor_client, which may do only what the windows do; the database knows
-- which user a client session is working for and refuses what that user has no right to.
--
-- Roles. The owner role (the server's own login, never handed out) owns the database and
-- runs the upgrade steps. tessor_client holds the client's privileges; the login the
-- server hands out is a member of it. The role must exist before this step runs
-- (scripts/db setup makes it; see README).
--
-- Privileges. fn_grant_client() states them once: DML and reads on the business tables,
-- reads only on the tables that describe the schema (registries, catalogue of functions,
-- versions), no password hash (tUser.fPWD, tGroup.fAdminPWD), nothing on the session
-- table. Default privileges give a table, sequence or function made by a later step
-- the client's DML, usage or execution at once; a later step whose new table the client
-- must only read, or must not see, adds it to the lists below and ends with
--   select fn_grant_client();
-- A SECURITY DEFINER function is executable only where fn_grant_client() grants it.
--
-- Who is working. fn_login(user, password) checks the password (the hash never leaves
-- the database) and binds the calling session to the user: a row of tSessionUser keyed
-- by the backend's pid, holding a random token that the session keeps in the setting
-- tessor.session_token. Another backend that later gets the same pid holds no token, so
-- it is bound to nobody. A client whose connection was opened again resumes its binding
-- with fn_session_resume(token).
--
-- Rights the database enforces, for every role that does not own the table (the owner
-- and the server are trusted; SECURITY DEFINER functions run as the owner):
--   bills: confirming, un-confirming (fConfirm), voiding and counteracting (fCancel),
--     finishing and ending (fFinish), starting (fStart) and deleting (fDelete), by bill
--     type through tBillRight (the page functions that open the bill's windows); the
--     stamps of these transitions and the maker of a new bill are the bound user's name;
--   users and their groups (saUser), groups (saUserGroup), group rights
--     (saGroupPurview), the company record (syCorpInfo); making or unmaking an
--     administrator and putting the book into effect need an administrator.
-- An administrator (tUser.fFlag) holds every right; a session bound to nobody holds none.
-- A bill family registered later (fn_bill_register) gets the rights trigger from the
-- trigger on tBillTable; its bill type needs rows in tBillRight.

do $$
begin
  if not exists (select 1 from pg_roles where rolname = 'tessor_client') then
    raise exception '数据库角色 tessor_client 不存在，请先创建它（create role tessor_client nologin）再升级！';
  end if;
end $$;

-- ---------------------------------------------------------------------------------
-- Passwords of any length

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

-- A password written as typed is hashed on its way in; hashes of either kind are kept.
create or replace function fn_tuser_hash_pwd() returns trigger
language plpgsql as $$
begin
  if new.fPWD is null then
    new.fPWD := '';
  elsif new.fPWD <> '' and new.fPWD !~ '^(sha256:)?\$2[abxy]\$[0-9]{2}\$[./A-Za-z0-9]{53}$' then
    new.fPWD := fn_pwhash(new.fPWD);
  end if;
  return new;
end $$;

-- ---------------------------------------------------------------------------------
-- The session's user

create table tSessionUser (
  fPid    integer primary key,
  fToken  varchar(64) not null unique,
  fUserID integer not null references tUser (fID) on delete cascade,
  fSeen   timestamp(0) not null default localtimestamp(0)
);

-- The user the calling session is bound to, or null.
create function fn_session_user_id() returns integer
language sql stable security definer set search_path = public, pg_temp as $$
  select fUserID from tSessionUser
   where fPid = pg_backend_pid() and fToken = coalesce(current_setting('tessor.session_token', true), '')
$$;

create function fn_session_user_name() returns text
language sql stable security definer set search_path = public, pg_temp as $$
  select btrim(fName) from tUser where fID = fn_session_user_id()
$$;

create function fn_session_bind(userid integer) returns void
language plpgsql security definer set search_path = public, pg_temp as $$
declare
  token constant text := encode(gen_random_bytes(24), 'hex');
begin
  -- bindings of backends long gone
  delete from tSessionUser s
   where s.fSeen < localtimestamp(0) - interval '1 day'
     and not exists (select 1 from pg_stat_activity a where a.pid = s.fPid);
  delete from tSessionUser where fPid = pg_backend_pid();
  insert into tSessionUser (fPid, fToken, fUserID) values (pg_backend_pid(), token, userid);
  perform set_config('tessor.session_token', token, false);
end $$;

create function fn_logout() returns void
language plpgsql security definer set search_path = public, pg_temp as $$
begin
  delete from tSessionUser where fPid = pg_backend_pid();
  perform set_config('tessor.session_token', '', false);
end $$;

-- Checks the password of user `userid` (ASCII letters in any case) and, when it is right,
-- binds the session to the user; a hash of the earlier kind is made again from the
-- password. A wrong password leaves the session bound to nobody. Answers yes or no.
create function fn_login(userid integer, password text) returns boolean
language plpgsql security definer set search_path = public, pg_temp as $$
declare
  stored text;
begin
  select fPWD into stored from tUser where fID = userid;
  if not found or not fn_pwcheck(password, stored) then
    perform fn_logout();
    return false;
  end if;
  if not fn_pwcurrent(stored) then
    update tUser set fPWD = fn_pwhash(password) where fID = userid;
  end if;
  perform fn_session_bind(userid);
  return true;
end $$;

-- A session opened again by a client that was logged in takes up its binding.
create function fn_session_resume(token text) returns boolean
language plpgsql security definer set search_path = public, pg_temp as $$
declare
  t constant text := coalesce(token, '');
begin
  if t = '' or not exists (select 1 from tSessionUser where fToken = t) then
    return false;
  end if;
  delete from tSessionUser where fPid = pg_backend_pid() and fToken <> t;
  update tSessionUser set fPid = pg_backend_pid(), fSeen = localtimestamp(0) where fToken = t;
  perform set_config('tessor.session_token', t, false);
  return true;
end $$;

-- The bound user's own password: checked, and changed without any right.
create function fn_user_pwcheck(password text) returns boolean
language sql stable security definer set search_path = public, pg_temp as $$
  select coalesce((select fn_pwcheck(password, fPWD) from tUser where fID = fn_session_user_id()), false)
$$;

create function fn_user_setpwd(password text) returns void
language plpgsql security definer set search_path = public, pg_temp as $$
begin
  if fn_session_user_id() is null then
    raise exception '请先登录！';
  end if;
  update tUser set fPWD = fn_pwhash(password) where fID = fn_session_user_id();
end $$;

-- ---------------------------------------------------------------------------------
-- Rights

-- The page functions whose rights apply to a bill type: those that open its windows.
create table tBillRight (
  fBillType   integer not null references tBillType (fID),
  fFunctionID integer not null references tFunction (fID),
  primary key (fBillType, fFunctionID)
);

insert into tBillRight (fBillType, fFunctionID)
select b, f from (values
  (1, 204), (1, 220), (1, 221), (1, 222), (1, 502),
  (2, 205), (2, 207), (2, 406), (2, 504),
  (3, 206), (3, 208), (3, 407), (3, 505),
  (4, 304), (4, 316), (4, 317), (4, 318),
  (5, 305), (5, 319), (5, 404),
  (6, 306), (6, 320), (6, 405),
  (7, 201), (7, 501),
  (8, 409),
  (9, 418),
  (10, 410), (10, 806),
  (11, 410), (11, 806),
  (12, 411), (12, 807),
  (13, 408),
  (14, 503), (14, 511), (14, 606), (14, 803), (14, 804), (14, 810),
  (15, 508), (15, 901),
  (16, 506), (16, 902),
  (17, 301), (17, 607),
  (18, 412), (18, 809),
  (19, 808),
  (20, 913),
  (21, 912),
  (22, 422),
  (23, 423),
  (24, 802), (24, 820),
  (25, 821)
) as v(b, f)
where exists (select 1 from tFunction where fID = v.f);

-- True when the bound user is an administrator, or one of the user's groups holds the
-- right `rightcol` (fInsert, fEdit, fDelete, fConfirm, fCancel, fFinish, fStart) on one
-- of the functions.
create function fn_has_right(functions integer[], rightcol text) returns boolean
language plpgsql stable security definer set search_path = public, pg_temp as $$
declare
  uid constant integer := fn_session_user_id();
  hit boolean;
begin
  if uid is null then
    return false;
  end if;
  if exists (select 1 from tUser where fID = uid and fFlag = 1) then
    return true;
  end if;
  if lower(rightcol) not in ('finsert', 'fedit', 'fdelete', 'fconfirm', 'fcancel', 'ffinish', 'fstart') then
    return false;
  end if;
  execute format('select exists (select 1 from tUserGroup ug join tGroupRight r on r.fGroupID = ug.fGroupId '
                 'where ug.fUserID = $1 and r.fFunctionID = any ($2) and r.%I = 1)', lower(rightcol))
    into hit using uid, functions;
  return hit;
end $$;

create function fn_is_admin() returns boolean
language sql stable security definer set search_path = public, pg_temp as $$
  select exists (select 1 from tUser where fID = fn_session_user_id() and fFlag = 1)
$$;

-- Refuses, naming what was refused, unless the current role owns `rel` (the owner, the
-- server, a SECURITY DEFINER function) or the bound user holds the right.
create function fn_require_right(rel oid, functions integer[], rightcol text, what text) returns void
language plpgsql stable as $$
begin
  if pg_has_role((select relowner from pg_class where oid = rel), 'USAGE') then
    return;
  end if;
  if fn_session_user_id() is null then
    raise exception '未登录的连接不能%！', what;
  end if;
  if not fn_has_right(functions, rightcol) then
    raise exception '您没有%的权限！', what;
  end if;
end $$;

-- Before insert, update or delete of a bill header: the rights of the transitions and
-- the bound user's stamps.
create function fn_bill_rights() returns trigger
language plpgsql as $$
declare
  o jsonb;
  n jsonb;
  needs text[] := '{}';     -- pairs of (right, what the user reads) to check
  stamps jsonb := '{}';
  who text;
  billtype integer;
  funcs integer[];
  caption text;
  kind char(1);
  i integer;
  counteract constant boolean := coalesce(current_setting('tessor.counteract', true), '') = 'on';
begin
  if pg_has_role((select relowner from pg_class where oid = TG_RELID), 'USAGE') then
    return case when TG_OP = 'DELETE' then OLD else NEW end;
  end if;
  who := left(fn_session_user_name(), 20);
  if TG_OP = 'INSERT' then
    if who is not null and to_jsonb(NEW) ? 'fmaker' then
      return jsonb_populate_record(NEW, jsonb_build_object('fmaker', who));
    end if;
    return NEW;
  end if;

  if TG_OP = 'DELETE' then
    needs := array['fDelete', '删除'];
  else
    o := to_jsonb(OLD);
    n := to_jsonb(NEW);
    if fn_bill_flag(o, 'fsubmitflag') <> fn_bill_flag(n, 'fsubmitflag') then
      -- a counteraction confirms its reversing bill
      needs := needs || case when counteract then array['fCancel', '冲销']
                             when fn_bill_flag(n, 'fsubmitflag') = 1 then array['fConfirm', '审核']
                             else array['fConfirm', '弃审'] end;
      stamps := stamps || jsonb_build_object('fsubmituser', who);
    end if;
    if fn_bill_flag(o, 'fcancelflag') <> fn_bill_flag(n, 'fcancelflag') then
      needs := needs || array['fCancel', 'cancel'];
      stamps := stamps || jsonb_build_object('fcanceluser', who);
    end if;
    if fn_bill_flag(o, 'ffinishflag') <> fn_bill_flag(n, 'ffinishflag') then
      needs := needs || array['fFinish', '结单'];
      stamps := stamps || jsonb_build_object('ffinishuser', who);
    end if;
    if fn_bill_flag(o, 'fbeginflag') <> fn_bill_flag(n, 'fbeginflag') then
      needs := needs || array['fStart', '启动'];
    end if;
    if fn_bill_flag(o, 'fendflag') <> fn_bill_flag(n, 'fendflag') then
      needs := needs || array['fFinish', '完成'];
    end if;
    if needs = '{}' then
      return NEW;
    end if;
  end if;

  billtype := fn_bill_type_of(TG_RELID, OLD.fID);
  select coalesce(array_agg(fFunctionID), '{}') into funcs from tBillRight where fBillType = billtype;
  caption := coalesce((select btrim(fName) from tBillType where fID = billtype), '单据');
  kind := coalesce((select fCancelKind from tBillTable where fMaster = TG_RELID::regclass::text
                    order by fBillType = billtype desc limit 1), 'C');
  for i in 1 .. coalesce(array_length(needs, 1), 0) / 2 loop
    perform fn_require_right(TG_RELID, funcs, needs[2 * i - 1],
                             case when needs[2 * i] <> 'cancel' then needs[2 * i]
                                  when kind = 'V' then '作废' else '冲销' end || caption);
  end loop;
  if TG_OP = 'DELETE' then
    return OLD;
  end if;
  -- only the stamp columns the table has
  select coalesce(jsonb_object_agg(k, v), '{}') into stamps from jsonb_each(stamps) e(k, v) where n ? k;
  return jsonb_populate_record(NEW, stamps);
end $$;

-- Puts the rights trigger on a registered bill table.
create function fn_bill_rights_attach(master regclass) returns void
language plpgsql as $$
begin
  execute format('create or replace trigger tr_bill_rights before insert or update or delete on %s '
                 'for each row execute function fn_bill_rights()', master);
end $$;

create function fn_billtable_rights() returns trigger
language plpgsql as $$
begin
  perform fn_bill_rights_attach(NEW.fMaster::regclass);
  return null;
end $$;

create trigger tr_billtable_rights after insert or update of fMaster on tBillTable
  for each row execute function fn_billtable_rights();

select fn_bill_rights_attach(m::regclass) from (select distinct fMaster as m from tBillTable) b;

-- Before writes to users, groups, group rights, the company record and the book's
-- setting. Arguments: the page function, then 'row' (insert, edit and delete rights as
-- the statement), 'edit' (the edit right for all), 'member' (insert or edit) or 'admin'
-- (an administrator only), then what the user reads.
create function fn_rights_write() returns trigger
language plpgsql as $$
declare
  func constant integer := TG_ARGV[0]::integer;
  mode constant text := TG_ARGV[1];
  what constant text := TG_ARGV[2];
  verb text;
begin
  if pg_has_role((select relowner from pg_class where oid = TG_RELID), 'USAGE') then
    return case when TG_OP = 'DELETE' then OLD else NEW end;
  end if;
  if mode = 'admin' then
    if not fn_is_admin() then
      raise exception '只有超级用户才能修改%！', what;
    end if;
  elsif mode = 'row' then
    verb := case TG_OP when 'INSERT' then '增加' when 'UPDATE' then '修改' else '删除' end;
    perform fn_require_right(TG_RELID, array[func],
                             case TG_OP when 'INSERT' then 'fInsert' when 'UPDATE' then 'fEdit' else 'fDelete' end,
                             verb || what);
  elsif mode = 'member' then
    if not (fn_has_right(array[func], 'fEdit') or fn_has_right(array[func], 'fInsert')) then
      perform fn_require_right(TG_RELID, array[func], 'fEdit', '修改' || what);
    end if;
  else
    perform fn_require_right(TG_RELID, array[func], 'fEdit', '修改' || what);
  end if;
  -- administrators are made and unmade by administrators
  if TG_TABLE_NAME = 'tuser' and not fn_is_admin() then
    if (TG_OP = 'INSERT' and NEW.fFlag = 1) or (TG_OP = 'DELETE' and OLD.fFlag = 1) then
      raise exception '只有超级用户才能设置超级用户！';
    end if;
    if TG_OP = 'UPDATE' then
      if NEW.fFlag <> OLD.fFlag then
        raise exception '只有超级用户才能设置超级用户！';
      end if;
    end if;
  end if;
  return case when TG_OP = 'DELETE' then OLD else NEW end;
end $$;

create trigger tr_rights_write before insert or update or delete on tUser
  for each row execute function fn_rights_write('109', 'row', '用户');
create trigger tr_rights_write before insert or update or delete on tUserGroup
  for each row execute function fn_rights_write('109', 'member', '用户');
create trigger tr_rights_write before insert or update or delete on tGroup
  for each row execute function fn_rights_write('108', 'row', '用户组');
create trigger tr_rights_write before insert or update or delete on tGroupRight
  for each row execute function fn_rights_write('110', 'edit', '用户组权限');
create trigger tr_rights_write before insert or update or delete on tCompanyInfo
  for each row execute function fn_rights_write('104', 'edit', '企业资料');
create trigger tr_rights_write before insert or update or delete on tBookSetting
  for each row execute function fn_rights_write('0', 'admin', '帐套设置');

-- ---------------------------------------------------------------------------------
-- Privileges of the client

-- Tables the client reads and never writes, and tables it may not touch at all.
create function fn_client_readonly() returns text[]
language sql immutable as $$
  select array['tschemaversion', 'tbilltable', 'tbilluse', 'tbillposting', 'tbilllinesource', 'tbillright',
               'tmodule', 'tfunction']
$$;

create function fn_client_hidden() returns text[]
language sql immutable as $$
  select array['tsessionuser']
$$;

-- States the client's privileges on everything in the schema; run by the owner.
create or replace function fn_grant_client() returns void
language plpgsql as $$
declare
  r record;
  cols text;
begin
  execute 'revoke all on schema public from public';
  execute 'grant usage on schema public to public';
  for r in select c.relname, c.relkind from pg_class c join pg_namespace s on s.oid = c.relnamespace
           where s.nspname = 'public' and c.relkind in ('r', 'v', 'm', 'p', 'S') loop
    execute format('revoke all on %I from public, tessor_client', r.relname);
    if r.relkind = 'S' then
      execute format('grant usage, select on sequence %I to tessor_client', r.relname);
    elsif r.relname = any (fn_client_hidden()) then
      null;
    elsif r.relname = any (fn_client_readonly()) or r.relkind in ('v', 'm') then
      execute format('grant select on %I to tessor_client', r.relname);
      if r.relkind = 'v' then
        execute format('grant insert, update, delete on %I to tessor_client', r.relname);
      end if;
    elsif r.relname in ('tuser', 'tgroup') then
      -- every column but the password hashes
      select string_agg(quote_ident(attname), ', ') into cols from pg_attribute
       where attrelid = r.relname::regclass and attnum > 0 and not attisdropped
         and attname not in ('fpwd', 'fadminpwd');
      execute format('grant select (%s) on %I to tessor_client', cols, r.relname);
      execute format('grant insert, update, delete on %I to tessor_client', r.relname);
    else
      execute format('grant select, insert, update, delete on %I to tessor_client', r.relname);
    end if;
  end loop;
  -- the functions that act as the owner are the client's only where named here
  for r in select p.oid::regprocedure as f, p.proname from pg_proc p join pg_namespace s on s.oid = p.pronamespace
           where s.nspname = 'public' and p.prosecdef loop
    execute format('revoke all on function %s from public', r.f);
    if r.proname in ('fn_login', 'fn_logout', 'fn_session_resume', 'fn_session_user_id', 'fn_session_user_name',
                     'fn_user_pwcheck', 'fn_user_setpwd', 'fn_has_right', 'fn_is_admin', 'fn_table_version_bump') then
      execute format('grant execute on function %s to tessor_client', r.f);
    end if;
  end loop;
  execute 'revoke all on function fn_grant_client() from public';
  execute 'alter default privileges in schema public grant select, insert, update, delete on tables to tessor_client';
  execute 'alter default privileges in schema public grant usage, select on sequences to tessor_client';
end $$;

select fn_grant_client();
