-- The BOM explosions read only the links below the product, by the index on the
-- assembly: a join the planner was free to plan read the whole BOM table for every
-- product exploded, which a produce order's tree, its materials and every plan paid for.
-- (A subquery with "offset 0" is planned on its own, so its read stays one index lookup
-- per assembly.) The results are as before.

create or replace function fn_bom_explode(intprodid integer)
returns table (fID integer, fQty numeric, fLevel integer, fPaths numeric, fIsLeaf smallint)
language plpgsql stable set jit = off as $$
#variable_conflict use_column
declare
  ids integer[];          -- item of each node; node 1 is the product
  efrom integer[];        -- links as node numbers, ordered by their assembly
  eto integer[];
  eqty numeric[];
  n integer;
  m integer;
  outstart integer[];
  outcount integer[];
  indeg integer[];
  tot numeric[];
  npaths numeric[];
  lvl integer[];
  queue integer[];
  head integer := 1;
  tail integer := 1;
  u integer;
  v integer;
  k integer;
begin
  if not exists (select 1 from tBOM b where b.fParentID = intprodid) then
    return;
  end if;
  with recursive r(id) as (
         select intprodid
         union
         select b.fPartID from tBOM b join r on b.fParentID = r.id),
       nodes as (
         select r.id, row_number() over (order by r.id <> intprodid, r.id)::integer as ix from r),
       links as (
         select pn.ix as f, cn.ix as t, b.fQty as q
           from nodes pn
           cross join lateral (select b.fPartID, b.fQty from tBOM b where b.fParentID = pn.id offset 0) b
           join nodes cn on cn.id = b.fPartID)
  select (select array_agg(nodes.id order by nodes.ix) from nodes),
         (select array_agg(links.f order by links.f, links.t) from links),
         (select array_agg(links.t order by links.f, links.t) from links),
         (select array_agg(links.q order by links.f, links.t) from links)
    into ids, efrom, eto, eqty;

  n := cardinality(ids);
  m := cardinality(efrom);
  outstart := array_fill(0, array[n]);
  outcount := array_fill(0, array[n]);
  indeg := array_fill(0, array[n]);
  tot := array_fill(0::numeric, array[n]);
  npaths := array_fill(0::numeric, array[n]);
  lvl := array_fill(0, array[n]);
  queue := array_fill(0, array[n]);
  for k in 1 .. m loop
    u := efrom[k];
    if outcount[u] = 0 then
      outstart[u] := k;
    end if;
    outcount[u] := outcount[u] + 1;
    indeg[eto[k]] := indeg[eto[k]] + 1;
  end loop;

  if indeg[1] = 0 then
    tot[1] := 1;
    npaths[1] := 1;
    queue[1] := 1;
    tail := 2;
  end if;
  while head < tail loop
    u := queue[head];
    head := head + 1;
    tot[u] := trim_scale(tot[u]);  -- final now; keeps the scale from growing with the depth
    for k in outstart[u] .. outstart[u] + outcount[u] - 1 loop
      v := eto[k];
      tot[v] := tot[v] + tot[u] * eqty[k];
      npaths[v] := npaths[v] + npaths[u];
      if lvl[v] < lvl[u] + 1 then
        lvl[v] := lvl[u] + 1;
      end if;
      indeg[v] := indeg[v] - 1;
      if indeg[v] = 0 then
        queue[tail] := v;
        tail := tail + 1;
      end if;
    end loop;
  end loop;
  if tail - 1 < n then
    raise exception '产品的BOM中存在循环引用，无法展开' using errcode = '23514';
  end if;

  return query
    select ids[i], tot[i], lvl[i], npaths[i], (outcount[i] = 0)::integer::smallint
      from generate_series(2, n) as i;
end $$;

create or replace function pBOMTreeView(intprodid integer)
returns table (PID integer,
               AID integer, AQty numeric(10,2), BID integer, BQty numeric(10,2),
               CID integer, CQty numeric(10,2), DID integer, DQty numeric(10,2),
               EID integer, EQty numeric(10,2), FID integer, FQty numeric(10,2),
               GID integer, GQty numeric(10,2), HID integer, HQty numeric(10,2))
language plpgsql stable set jit = off as $$
#variable_conflict use_column
declare
  depth integer;
  leafpaths numeric;
begin
  select coalesce(max(x.fLevel), 0), coalesce(sum(x.fPaths) filter (where x.fIsLeaf = 1), 0)
    into depth, leafpaths
    from fn_bom_explode(intprodid) x;
  if depth > 8 then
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

