-- Account books as the system database sees them: the checks on names and the
-- tAccount rows. Creating, restoring and dropping the databases themselves cannot
-- run inside a function; the server program does that around these calls.
-- Re-runnable.

-- The database name of an account book, folded to lower case: a plain identifier
-- (a letter, then letters, digits or underscores, at most 50), never one of the
-- cluster's own databases. Raises a readable error otherwise.
create or replace function fn_acct_dbname(p text) returns text
language plpgsql stable as $$
declare
  n text := lower(btrim(coalesce(p, '')));
begin
  if n = '' then
    raise exception '请指定数据库名称！';
  end if;
  if n !~ '^[a-z][a-z0-9_]*$' or length(n) > 50 then
    raise exception '数据库名只能由英文字母、数字和下划线组成，以字母开头，最长50个字符！';
  end if;
  if n in ('postgres', 'template0', 'template1', 'tessortem', 'tessorsys', 'tessorsys_template')
     or n = current_database() then
    raise exception '数据库名“%”是系统数据库的名称，不能使用！', n;
  end if;
  return n;
end $$;

-- 1 when a database of that name exists on the server or an account book names it.
create or replace function spIsExistsDbName(dbname text) returns integer
language sql stable as $$
  select case when exists (select 1 from pg_database where datname = lower(btrim(coalesce(dbname, ''))))
                or exists (select 1 from tAccount where lower(aDataBaseName) = lower(btrim(coalesce(dbname, ''))))
              then 1 else 0 end
$$;

-- ntype 1 (create) and 0 (import) record the account book whose database the server
-- program has just made; -1 (delete) removes the row of an account book that no
-- client has open, inside the caller's transaction, which the caller commits only
-- after the database is dropped. The password and the base currency never come here:
-- the program writes them into the account book itself (tUser, hashed; tCompanyInfo).
create or replace function spDoAccountSet(
  ntype integer, dbname text,
  filepath text default null, accsetname text default null,
  filenamemdf text default null, filenameldf text default null,
  corpname text default null, naturalmoney text default null,
  accsetman text default null, accsetpwd text default null,
  takeeffect integer default 0)
returns integer
language plpgsql as $$
declare
  db text := fn_acct_dbname(dbname);
  book text := btrim(coalesce(accsetname, ''));
  inuse text;
  id integer;
begin
  if ntype in (0, 1) then
    if book = '' then
      raise exception '请指定帐套名称！';
    end if;
    if length(book) > 50 then
      raise exception '帐套名称不能超过50个字符！';
    end if;
    if length(btrim(coalesce(corpname, ''))) > 50 then
      raise exception '企业名称不能超过50个字符！';
    end if;
    if exists (select 1 from tAccount where aName = book) then
      raise exception '当前帐套名已经存在！';
    end if;
    if exists (select 1 from tAccount where lower(aDataBaseName) = db) then
      raise exception '当前数据库名已经存在！';
    end if;
    if not exists (select 1 from pg_database where datname = db) then
      raise exception '数据库“%”不存在！', db;
    end if;
    insert into tAccount(aName, aCompanyName, aDataBaseName, aFilePath, aDate, aUser, aTakeEffect)
    values (book, btrim(coalesce(corpname, '')), db, left(btrim(coalesce(filepath, '')), 260), localtimestamp(0),
            left(btrim(coalesce(accsetman, '')), 20),
            case when ntype = 0 and takeeffect = 1 then 1 else 0 end)
    returning aId into id;
    return id;
  elsif ntype = -1 then
    select aId into id from tAccount where lower(aDataBaseName) = db and aName = book for update;
    if id is null then
      raise exception '帐套“%”不存在！', book;
    end if;
    select lUser into inuse from tState where lAccountName = book limit 1;
    if found then
      raise exception '帐套“%”正在被客户端“%”使用，不能删除！', book, inuse;
    end if;
    delete from tAccount where aId = id;
    return id;
  end if;
  raise exception '无效的操作类型: %', ntype;
end $$;
