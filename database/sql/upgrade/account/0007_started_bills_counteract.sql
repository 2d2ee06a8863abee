-- A started bill (production started) is neither confirmed back nor voided, and
-- starting and completing go one way, for every registered bill and whatever path the
-- write comes by.
--
-- Counteracting runs as the owner: pCounteractBill checks the caller's cancel right
-- itself and stamps the bound user. Its switch (tessor.counteract) counts only inside
-- it, where the owner writes: a clerk who set it by hand could otherwise confirm a bill
-- with the cancel right alone, or counteract without a reversing bill.

-- True while pCounteractBill writes the bills of `rel`.
create function fn_bill_counteracting(rel oid) returns boolean
language sql stable as $$
  select coalesce(current_setting('tessor.counteract', true), '') = 'on'
     and pg_has_role((select relowner from pg_class where oid = rel), 'USAGE')
$$;

create or replace function fn_bill_guard_master() returns trigger
language plpgsql as $$
declare
  kind constant char(1) := TG_ARGV[0];
  free constant text[] := coalesce(TG_ARGV[1:TG_NARGS - 1], '{}');
  verb constant text := case kind when 'V' then '作废' else '冲销' end;
  o jsonb;
  n jsonb;
  osub int; nsub int; ocan int; ncan int; ofin int; nfin int; obeg int; nbeg int; oend int; nend int;
  usedby text;
begin
  if TG_OP = 'INSERT' then
    n := to_jsonb(NEW);
    if coalesce((n->>'fsubmitflag')::int, 0) <> 0 or coalesce((n->>'fcancelflag')::int, 0) <> 0
       or coalesce((n->>'ffinishflag')::int, 0) <> 0 or coalesce((n->>'fbeginflag')::int, 0) <> 0
       or coalesce((n->>'fendflag')::int, 0) <> 0 then
      -- what a confirmation does happens on the transition; a bill is saved first
      raise exception '新单据须先保存为未审核单据，再审核！';
    end if;
    return NEW;
  end if;

  o := to_jsonb(OLD);
  osub := coalesce((o->>'fsubmitflag')::int, 0);
  ocan := coalesce((o->>'fcancelflag')::int, 0);
  ofin := coalesce((o->>'ffinishflag')::int, 0);
  obeg := coalesce((o->>'fbeginflag')::int, 0);
  oend := coalesce((o->>'fendflag')::int, 0);

  if TG_OP = 'DELETE' then
    if osub = 1 then
      raise exception '已审核的单据不能删除！';
    end if;
    usedby := fn_bill_in_use(TG_RELID, OLD.fID, true);
    if usedby is not null then
      raise exception '该单据已被%使用，不能删除！', usedby;
    end if;
    return OLD;
  end if;

  n := to_jsonb(NEW);
  nsub := coalesce((n->>'fsubmitflag')::int, 0);
  ncan := coalesce((n->>'fcancelflag')::int, 0);
  nfin := coalesce((n->>'ffinishflag')::int, 0);
  nbeg := coalesce((n->>'fbeginflag')::int, 0);
  nend := coalesce((n->>'fendflag')::int, 0);

  if NEW.fID is distinct from OLD.fID then
    raise exception '单据内码不能修改！';
  end if;
  if ocan = 1 and ncan = 0 then
    raise exception '已%的单据不能恢复！', verb;
  end if;
  if ofin = 1 and nfin = 0 then
    raise exception '已结单的单据不能恢复！';
  end if;
  if ocan = 1 and (n->'fcancelno' is distinct from o->'fcancelno' or n->'fbecancel' is distinct from o->'fbecancel') then
    raise exception '冲销信息不能修改！';
  end if;

  if ncan = 1 and ocan = 0 then
    if kind = 'N' then
      raise exception '该单据不能作废或冲销！';
    end if;
    if nsub = 0 then
      raise exception '未审核的单据不能%！', verb;
    end if;
    if ofin = 1 then
      raise exception '已结单的单据不能%！', verb;
    end if;
    if kind = 'C' and not fn_bill_counteracting(TG_RELID) then
      raise exception '请用冲销功能冲销单据！';
    end if;
    if kind = 'V' then
      usedby := fn_bill_in_use(TG_RELID, NEW.fID);
      if usedby is not null then
        raise exception '该单据已被%使用，不能作废！', usedby;
      end if;
    end if;
  end if;

  if nfin = 1 and ofin = 0 then
    if nsub = 0 then
      raise exception '未审核的单据不能结单！';
    end if;
    if ncan = 1 then
      raise exception '已%的单据不能结单！', verb;
    end if;
  end if;

  if obeg = 1 and nbeg = 0 then
    raise exception '已启动的单据不能恢复！';
  end if;
  if oend = 1 and nend = 0 then
    raise exception '已完成的单据不能恢复！';
  end if;
  if nbeg = 1 and obeg = 0 then
    if nsub = 0 then
      raise exception '未审核的单据不能启动！';
    end if;
    if ncan = 1 then
      raise exception '已%的单据不能启动！', verb;
    end if;
  end if;
  if nend = 1 and oend = 0 and nbeg = 0 then
    raise exception '未启动的单据不能完成！';
  end if;
  if obeg = 1 and ncan = 1 and ocan = 0 then
    raise exception '已启动的单据不能%！', verb;
  end if;

  if osub = 1 and nsub = 0 then
    if ocan = 1 then
      raise exception '已%的单据不能弃审！', verb;
    end if;
    if ofin = 1 then
      raise exception '已结单的单据不能弃审！';
    end if;
    if obeg = 1 then
      raise exception '已启动的单据不能弃审！';
    end if;
    usedby := fn_bill_in_use(TG_RELID, OLD.fID);
    if usedby is not null then
      raise exception '该单据已被%使用，不能弃审！', usedby;
    end if;
  end if;

  -- a confirmed bill changes only by its stamps and what the database maintains
  if osub = 1 and (o - fn_bill_stamp_columns() - free) <> (n - fn_bill_stamp_columns() - free) then
    raise exception '已审核的单据不能修改！';
  end if;
  return NEW;
end $$;

create or replace function fn_bill_rights() returns trigger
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
      needs := needs || case when fn_bill_flag(n, 'fsubmitflag') = 1 then array['fConfirm', '审核']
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

create or replace function pCounteractBill(billtypeid integer, inbillid integer, canceluser varchar(20),
                                out outbillid integer, out outbillno varchar(20))
language plpgsql security definer set search_path = public, pg_temp as $$
declare
  -- the bound user when a clerk calls; the given name for the owner's own work
  who constant text := coalesce(left(fn_session_user_name(), 20), btrim(canceluser));
  caption text;
  reg record;
  m regclass;
  orig jsonb;
  cols text;
  l text;
  lcols text;
  lvals text;
  lorder text;
begin
  if not pg_has_role(session_user, (select relowner from pg_class where oid = 'tBillTable'::regclass), 'USAGE') then
    caption := coalesce((select btrim(fName) from tBillType where fID = billtypeid), '单据');
    if fn_session_user_id() is null then
      raise exception '未登录的连接不能冲销%！', caption;
    end if;
    if not fn_has_right(array(select fFunctionID from tBillRight where fBillType = billtypeid), 'fCancel') then
      raise exception '您没有冲销%的权限！', caption;
    end if;
  end if;
  if coalesce(who, '') = '' then
    raise exception '冲销人不能为空！';
  end if;
  if not exists (select 1 from tBillTable where fBillType = billtypeid and fCancelKind = 'C') then
    if exists (select 1 from tBillTable where fBillType = billtypeid and fCancelKind = 'V') then
      raise exception '该单据只能作废，不能冲销！';
    end if;
    raise exception '单据类型 % 不能冲销！', billtypeid;
  end if;
  for reg in select * from tBillTable where fBillType = billtypeid and fCancelKind = 'C' order by fID loop
    execute format('select to_jsonb(b) from %s b where fID = $1%s for update', reg.fMaster::regclass,
                   case when reg.fTypeWhere is null then '' else ' and (' || reg.fTypeWhere || ')' end)
      into orig using inbillid;
    exit when orig is not null;
  end loop;
  if orig is null then
    raise exception '要冲销的单据不存在！';
  end if;
  if coalesce((orig->>'fsubmitflag')::int, 0) <> 1 then
    raise exception '未审核的单据不能冲销！';
  end if;
  if coalesce((orig->>'fcancelflag')::int, 0) = 1 then
    if coalesce((orig->>'fbecancel')::int, 0) = 1 then
      raise exception '该单据已被 % 单冲销，不能重复冲销！', btrim(orig->>'fcancelno');
    end if;
    raise exception '该单据是冲销 % 单的单据，不能再冲销！', btrim(orig->>'fcancelno');
  end if;
  if coalesce((orig->>'ffinishflag')::int, 0) = 1 then
    raise exception '已结单的单据不能冲销！';
  end if;

  m := reg.fMaster::regclass;
  -- local to the transaction; an error rolls it back with the rest, success clears it below
  perform set_config('tessor.counteract', 'on', true);
  outbillid := (select innumber from pGetInNumber(billtypeid));
  outbillno := (select outnumber from pGetOutNumber(billtypeid));

  select string_agg(', ' || quote_ident(attname), '' order by attnum) into cols
  from pg_attribute
  where attrelid = m and attnum > 0 and not attisdropped and attidentity = '' and attgenerated = ''
    and attname <> all (array['fid', 'fno', 'fdate', 'fmaker'] || fn_bill_stamp_columns());
  execute format('insert into %1$s (fID, fNO, fDate, fMaker, fSubmitFlag, fCancelFlag, fBeCancel%2$s) '
                 'select $1, $2, current_date, $3, 0, 0, 0%2$s from %1$s where fID = $4', m, coalesce(cols, ''))
    using outbillid, outbillno, who, inbillid;

  foreach l in array reg.fLines loop
    select string_agg(', ' || quote_ident(attname), '' order by attnum),
           string_agg(', ' || case when attname = any (reg.fNegate) then '-' else '' end || quote_ident(attname), ''
                      order by attnum)
      into lcols, lvals
    from pg_attribute
    where attrelid = l::regclass and attnum > 0 and not attisdropped and attidentity = '' and attgenerated = ''
      and attname <> 'fid';
    select string_agg(quote_ident(a.attname), ', ' order by k.n) into lorder
    from pg_index i
    cross join lateral unnest(i.indkey) with ordinality as k(attnum, n)
    join pg_attribute a on a.attrelid = i.indrelid and a.attnum = k.attnum
    where i.indrelid = l::regclass and i.indisprimary;
    execute format('insert into %1$s (fID%2$s) select $1%3$s from %1$s where fID = $2 order by %4$s',
                   l::regclass, coalesce(lcols, ''), coalesce(lvals, ''), coalesce(lorder, 'ctid'))
      using outbillid, inbillid;
  end loop;

  if reg.fReverseFn is not null then
    execute format('select %s($1, $2)', reg.fReverseFn) using inbillid, outbillid;
  end if;

  execute format('update %s set fSubmitFlag = 1, fSubmitDate = current_date, fSubmitUser = $1 where fID = $2', m)
    using who, outbillid;
  execute format('update %s set fCancelFlag = 1, fCancelDate = current_date, fCancelUser = $1, fCancelNO = $2, '
                 'fBeCancel = 0 where fID = $3', m)
    using who, btrim(orig->>'fno'), outbillid;
  execute format('update %s set fCancelFlag = 1, fCancelDate = current_date, fCancelUser = $1, fCancelNO = $2, '
                 'fBeCancel = 1 where fID = $3', m)
    using who, outbillno, inbillid;
  perform set_config('tessor.counteract', '', true);
end $$;

-- The functions acting as the owner that the client may call; later steps add theirs
-- here and call fn_grant_client() again.
create function fn_client_definers() returns text[]
language sql immutable as $$
  select array['fn_login', 'fn_logout', 'fn_session_resume', 'fn_session_user_id', 'fn_session_user_name',
               'fn_user_pwcheck', 'fn_user_setpwd', 'fn_has_right', 'fn_is_admin', 'fn_table_version_bump',
               'pcounteractbill']
$$;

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
    if r.proname = any (fn_client_definers()) then
      execute format('grant execute on function %s to tessor_client', r.f);
    end if;
  end loop;
  execute 'revoke all on function fn_grant_client() from public';
  execute 'alter default privileges in schema public grant select, insert, update, delete on tables to tessor_client';
  execute 'alter default privileges in schema public grant usage, select on sequences to tessor_client';
end $$;

select fn_grant_client();
