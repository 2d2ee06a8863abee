-- Sales and purchase analyses over the confirmed bills of a period (both ends included,
-- by the bills' dates). A counteracted bill and its reversing bill both carry fCancelFlag,
-- so leaving them out nets them to nothing whichever of their dates fall in the period.
-- Returns count negative. Partner 0 (or none) means all partners; no date means no rows;
-- a period ending before it starts is refused.

create index tSellOut_fDate on tSellOut (fDate);
create index tSellBack_fDate on tSellBack (fDate);
create index tPOIncoming_fDate on tPOIncoming (fDate);
create index tPOBack_fDate on tPOBack (fDate);

create function fn_analysis_period(begindate timestamptz, enddate timestamptz) returns void
language plpgsql stable as $$
begin
  if begindate::date > enddate::date then
    raise exception '结束日期不能早于开始日期！' using errcode = '22023';
  end if;
end $$;

-- The counted sales lines of a period: deliveries positive, returns negative.
create function fn_sell_lines(begindate timestamptz, enddate timestamptz, customerid integer)
returns table (fDate date, fNO varchar(20), fCustomerID integer, fResID integer, fDes varchar(4),
               fQty numeric(10,2), fUnitPrice numeric(10,2))
language sql stable as $$
  select m.fDate, m.fNO, m.fCustomerID, s.fResID, '销售出仓'::varchar(4), s.fQty, s.fUnitPrice
    from tSellOut m join tSellOutSub s on s.fID = m.fID
   where m.fSubmitFlag = 1 and m.fCancelFlag = 0
     and m.fDate between $1::date and $2::date
     and ($3 = 0 or m.fCustomerID = $3)
  union all
  select m.fDate, m.fNO, m.fCustomerID, s.fResID, '销售退货'::varchar(4), -s.fQty, s.fUnitPrice
    from tSellBack m join tSellBackSub s on s.fID = m.fID
   where m.fSubmitFlag = 1 and m.fCancelFlag = 0
     and m.fDate between $1::date and $2::date
     and ($3 = 0 or m.fCustomerID = $3)
$$;

create function pSellProdIOByCust(customerid integer default null, begindate timestamptz default null,
                                  enddate timestamptz default null)
returns table (fDate timestamp, fNO varchar(20), fResID integer, fDes varchar(4), fQty numeric(10,2),
               fUnitPrice numeric(10,2), fTotal numeric(23,6))
language plpgsql stable as $$
#variable_conflict use_column
begin
  perform fn_analysis_period(begindate, enddate);
  return query
    select l.fDate::timestamp, l.fNO, l.fResID, l.fDes, l.fQty, l.fUnitPrice, (l.fQty * l.fUnitPrice)::numeric(23,6)
      from fn_sell_lines(begindate, enddate, coalesce(customerid, 0)) l
     order by l.fDate, l.fNO, l.fDes, l.fResID;
end $$;

-- The sums add up each bill kind on its own before the kinds are put together, so that
-- the database can share a year of lines out among its workers.
create function pSellProductSumByCust(customerid integer default null, begindate timestamptz default null,
                                      enddate timestamptz default null)
returns table (fResID integer, Qty numeric(14,2), Total numeric(23,6))
language plpgsql stable as $$
#variable_conflict use_column
declare
  c integer := coalesce(customerid, 0);
begin
  perform fn_analysis_period(begindate, enddate);
  return query
    select k.fResID, sum(k.q)::numeric(14,2), coalesce(sum(k.t), 0)::numeric(23,6)
      from (select s.fResID, sum(s.fQty) q, sum(s.fQty * s.fUnitPrice) t
              from tSellOut m join tSellOutSub s on s.fID = m.fID
             where m.fSubmitFlag = 1 and m.fCancelFlag = 0
               and m.fDate between begindate::date and enddate::date and (c = 0 or m.fCustomerID = c)
             group by s.fResID
            union all
            select s.fResID, -sum(s.fQty), -sum(s.fQty * s.fUnitPrice)
              from tSellBack m join tSellBackSub s on s.fID = m.fID
             where m.fSubmitFlag = 1 and m.fCancelFlag = 0
               and m.fDate between begindate::date and enddate::date and (c = 0 or m.fCustomerID = c)
             group by s.fResID) k
     group by k.fResID
     order by k.fResID;
end $$;

-- Per customer for one product (0: all products).
create function PSellCustSumByProd(resid integer default null, begindate timestamptz default null,
                                   enddate timestamptz default null)
returns table (fCustomerID integer, Qty numeric(14,2), Total numeric(23,6))
language plpgsql stable as $$
#variable_conflict use_column
declare
  r integer := coalesce(resid, 0);
begin
  perform fn_analysis_period(begindate, enddate);
  return query
    select k.fCustomerID, sum(k.q)::numeric(14,2), coalesce(sum(k.t), 0)::numeric(23,6)
      from (select m.fCustomerID, sum(s.fQty) q, sum(s.fQty * s.fUnitPrice) t
              from tSellOut m join tSellOutSub s on s.fID = m.fID
             where m.fSubmitFlag = 1 and m.fCancelFlag = 0
               and m.fDate between begindate::date and enddate::date and (r = 0 or s.fResID = r)
             group by m.fCustomerID
            union all
            select m.fCustomerID, -sum(s.fQty), -sum(s.fQty * s.fUnitPrice)
              from tSellBack m join tSellBackSub s on s.fID = m.fID
             where m.fSubmitFlag = 1 and m.fCancelFlag = 0
               and m.fDate between begindate::date and enddate::date and (r = 0 or s.fResID = r)
             group by m.fCustomerID) k
     group by k.fCustomerID
     order by k.fCustomerID;
end $$;

-- The counted purchase lines of a period: receipts (fFlag 1) positive, returns (fFlag -1)
-- negative.
create function fn_purchase_lines(begindate timestamptz, enddate timestamptz, providerid integer)
returns table (fDate date, fNO varchar(20), fProvideID integer, fNote varchar(10), fFlag integer,
               fProductID integer, fQty numeric(10,2), fUnitPrice numeric(10,2))
language sql stable as $$
  select m.fDate, m.fNO, m.fProvideID, '采购入仓'::varchar(10), 1, s.fResID, s.fQty, s.fUnitPrice
    from tPOIncoming m join tPOIncomingSub s on s.fID = m.fID
   where m.fSubmitFlag = 1 and m.fCancelFlag = 0
     and m.fDate between $1::date and $2::date
     and ($3 = 0 or m.fProvideID = $3)
  union all
  select m.fDate, m.fNO, m.fProvideID, '采购退货'::varchar(10), -1, s.fResID, -s.fQty, s.fUnitPrice
    from tPOBack m join tPOBackSub s on s.fID = m.fID
   where m.fSubmitFlag = 1 and m.fCancelFlag = 0
     and m.fDate between $1::date and $2::date
     and ($3 = 0 or m.fProvideID = $3)
$$;

create function pProviderStockIO(providerid integer default null, begindate timestamptz default null,
                                 enddate timestamptz default null)
returns table (fDate timestamp, fNote varchar(10), fNO varchar(20), fFlag integer, fProductID integer,
               fQty numeric(10,2), fUnitPrice numeric(10,2))
language plpgsql stable as $$
#variable_conflict use_column
begin
  perform fn_analysis_period(begindate, enddate);
  return query
    select l.fDate::timestamp, l.fNote, l.fNO, l.fFlag, l.fProductID, l.fQty, l.fUnitPrice
      from fn_purchase_lines(begindate, enddate, coalesce(providerid, 0)) l
     order by l.fDate, l.fNO, l.fFlag desc, l.fProductID;
end $$;

create function pPurchaseSumByProv(begindate timestamptz default null, enddate timestamptz default null)
returns table (fProvideID integer, Total numeric(23,6))
language plpgsql stable as $$
#variable_conflict use_column
begin
  perform fn_analysis_period(begindate, enddate);
  return query
    select l.fProvideID, coalesce(sum(l.fQty * l.fUnitPrice), 0)::numeric(23,6)
      from fn_purchase_lines(begindate, enddate, 0) l
     group by l.fProvideID
     order by l.fProvideID;
end $$;

select fn_grant_client();
