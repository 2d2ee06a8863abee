-- The tree of a produce order's product is checked by counting its paths level by level,
-- one statement a level over at most eight levels (a part reached at a ninth is a BOM too
-- deep, measured then on the graph for the message), instead of the explosion's loop,
-- whose statements are each prepared again in every transaction. Refusals and rows as
-- before.
create or replace function pBOMTreeView(intprodid integer)
returns table (PID integer,
               AID integer, AQty numeric(10,2), BID integer, BQty numeric(10,2),
               CID integer, CQty numeric(10,2), DID integer, DQty numeric(10,2),
               EID integer, EQty numeric(10,2), FID integer, FQty numeric(10,2),
               GID integer, GQty numeric(10,2), HID integer, HQty numeric(10,2))
language plpgsql stable set jit = off as $$
#variable_conflict use_column
declare
  ids integer[] := array[intprodid];  -- the parts reached at a level, once each
  ns numeric[] := array[1::numeric];  -- the paths reaching each
  leaves numeric;
  leafpaths numeric := 0;
  deeper boolean := false;
  depth integer;
begin
  for lv in 1 .. 9 loop
    select array_agg(x.c), array_agg(x.s), coalesce(sum(x.s) filter (where x.leaf), 0)
      into ids, ns, leaves
      from (select b.fPartID as c, sum(u.n) as s,
                   not exists (select 1 from tBOM d where d.fParentID = b.fPartID) as leaf
              from unnest(ids, ns) u(id, n)
              cross join lateral (select b.fPartID from tBOM b where b.fParentID = u.id offset 0) b
             group by b.fPartID) x;
    exit when ids is null;
    deeper := lv = 9;
    leafpaths := leafpaths + leaves;
  end loop;
  if deeper then
    select max(x.fLevel) into depth from fn_bom_explode(intprodid) x;
    raise exception '该产品的BOM有%层，超过了8层，无法分解', depth using errcode = '54000';
  end if;
  if leafpaths > fn_bom_tree_limit() then
    raise exception '该产品的BOM展开后有%条路径，超过了%条的上限，无法分解', leafpaths, fn_bom_tree_limit()
      using errcode = '54000';
  end if;
  if leafpaths = 0 then
    return query select p.fID, null::integer, null::numeric(10,2), null::integer, null::numeric(10,2),
                        null::integer, null::numeric(10,2), null::integer, null::numeric(10,2),
                        null::integer, null::numeric(10,2), null::integer, null::numeric(10,2),
                        null::integer, null::numeric(10,2), null::integer, null::numeric(10,2)
                   from tProduct p where p.fID = intprodid;
    return;
  end if;
  return query
    with recursive t(ids, qs, part, path) as (
      select array[]::integer[], array[]::numeric[], intprodid, array[]::integer[]
      union all
      select t.ids || b.fPartID, t.qs || b.fQty::numeric, b.fPartID, t.path || b.fID
        from t cross join lateral (select b.fID, b.fPartID, b.fQty from tBOM b where b.fParentID = t.part offset 0) b)
    select intprodid,
           t.ids[1], t.qs[1]::numeric(10,2), t.ids[2], t.qs[2]::numeric(10,2),
           t.ids[3], t.qs[3]::numeric(10,2), t.ids[4], t.qs[4]::numeric(10,2),
           t.ids[5], t.qs[5]::numeric(10,2), t.ids[6], t.qs[6]::numeric(10,2),
           t.ids[7], t.qs[7]::numeric(10,2), t.ids[8], t.qs[8]::numeric(10,2)
      from t
     where cardinality(t.ids) > 0
       and not exists (select 1 from tBOM c where c.fParentID = t.part)
     order by t.path;
end $$;

select fn_grant_client();
