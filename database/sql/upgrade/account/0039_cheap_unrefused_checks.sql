-- Checks that find nothing to refuse cost next to nothing: the quantity check of a
-- material row runs only on the rows it refuses, and the rights trigger of a bill asks
-- who the user is only when it sets a maker or stamps a change of state (a change of a
-- progress flag, as the decomposition's confirmation, stamps nothing).

create or replace trigger t0_qty before insert or update of fQty on tProduceMateriel
  for each row when (NEW.fQty is null or NEW.fQty <= 0) execute function fn_producemateriel_qty();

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
  if TG_OP = 'INSERT' then
    who := left(fn_session_user_name(), 20);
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
      stamps := stamps || jsonb_build_object('fsubmituser', null);
    end if;
    if fn_bill_flag(o, 'fcancelflag') <> fn_bill_flag(n, 'fcancelflag') then
      needs := needs || array['fCancel', 'cancel'];
      stamps := stamps || jsonb_build_object('fcanceluser', null);
    end if;
    if fn_bill_flag(o, 'ffinishflag') <> fn_bill_flag(n, 'ffinishflag') then
      needs := needs || array['fFinish', '结单'];
      stamps := stamps || jsonb_build_object('ffinishuser', null);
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
  -- the user's name in the stamp columns the table has
  who := left(fn_session_user_name(), 20);
  select coalesce(jsonb_object_agg(k, to_jsonb(who)), '{}') into stamps from jsonb_each(stamps) e(k, v) where n ? k;
  return jsonb_populate_record(NEW, stamps);
end $$;
