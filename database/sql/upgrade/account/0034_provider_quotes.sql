-- Quotes (报价): the prices providers quoted for materials, one row per quotation, kept
-- by material (产品报价) and by provider (供应商报价). A quote is kept only with its
-- provider and material, so neither can be deleted while it has quotes.

create table tProviderQuote (
  fID         integer generated always as identity primary key,
  fProviderID integer not null references tProvider (fID),
  fResID      integer not null references tProduct (fID),
  fUnitPrice  numeric(19,4),
  fDate       date not null default current_date,
  constraint tProviderQuote_price check (fUnitPrice >= 0)
);
comment on table tProviderQuote is '供应商报价';
create index tProviderQuote_fResID on tProviderQuote (fResID, fID);
create index tProviderQuote_fProviderID on tProviderQuote (fProviderID, fID);

create trigger t1_require before insert or update on tProviderQuote
  for each row execute function fn_require(
    '#fproviderid', '供应商不能为空', '#fresid', '产品不能为空', 'fdate', '报价日期不能为空');

-- the check above stays as the last guard; this one gives the clerk the reason
create function fn_quote_price_check() returns trigger
language plpgsql as $$
begin
  if NEW.fUnitPrice < 0 then
    raise exception '报价金额不能为负数！' using errcode = '23514';
  end if;
  return NEW;
end $$;
create trigger t2_price before insert or update of fUnitPrice on tProviderQuote
  for each row execute function fn_quote_price_check();

-- Before writes to a catalogue kept by page functions of its own: the insert, edit or
-- delete right of the statement on any of them. Arguments: what the user reads, then
-- the page functions (tFunction.fID).
create function fn_catalogue_rights() returns trigger
language plpgsql as $$
declare
  funcs integer[] := '{}';
begin
  for i in 1 .. TG_NARGS - 1 loop
    funcs := funcs || TG_ARGV[i]::integer;
  end loop;
  perform fn_require_right(TG_RELID, funcs,
                           case TG_OP when 'INSERT' then 'fInsert' when 'UPDATE' then 'fEdit' else 'fDelete' end,
                           case TG_OP when 'INSERT' then '增加' when 'UPDATE' then '修改' else '删除' end
                             || TG_ARGV[0]);
  return case when TG_OP = 'DELETE' then OLD else NEW end;
end $$;

-- 供应商报价 (321), 产品报价 (322) and the guidance page's 产品报价 (1114)
create trigger t0_rights before insert or update or delete on tProviderQuote
  for each row execute function fn_catalogue_rights('报价', '321', '322', '1114');

select fn_grant_client();
