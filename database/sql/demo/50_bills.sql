-- Demo contracts and sell orders, a few in each state. They use the demo master data
-- (customers, products and salespeople of the earlier demo files) through their codes,
-- taking the first ones in code order, never fixed IDs; without customers or products
-- nothing is added. Bills are numbered by the numbering procedures, saved unconfirmed
-- and then taken through their states as the windows do.

create function pg_temp.demo_pick(tab text, n integer) returns integer
language plpgsql as $$
declare
  id integer;
begin
  -- the n-th row by code, wrapping round when there are fewer
  execute format('select fID from %s order by fCode offset (($1 - 1) %% greatest((select count(*) from %s), 1)) limit 1',
                 tab::regclass, tab::regclass)
    into id using n;
  return id;
end $$;

create function pg_temp.demo_state(tab text, id integer, state text, who text) returns void
language plpgsql as $$
begin
  if state = '未审核' then
    return;
  end if;
  execute format('update %s set fSubmitFlag = 1, fSubmitDate = fDate + 1, fSubmitUser = $1 where fID = $2',
                 tab::regclass) using who, id;
  if state = '作废' then
    execute format('update %s set fCancelFlag = 1, fCancelDate = fDate + 5, fCancelUser = $1 where fID = $2',
                   tab::regclass) using who, id;
  elsif state = '结单' then
    execute format('update %s set fFinishFlag = 1, fFinishDate = fDate + 20, fFinishUser = $1 where fID = $2',
                   tab::regclass) using who, id;
  end if;
end $$;

-- A contract with two lines; returns its number.
create function pg_temp.demo_contract(cust integer, p1 integer, q1 numeric, u1 numeric, p2 integer, q2 numeric,
                                      u2 numeric, daysago integer, state text) returns text
language plpgsql as $$
declare
  id integer := (select innumber from pGetInNumber(7));
  no text := (select outnumber from pGetOutNumber(7));
begin
  insert into tContract (fID, fNO, fCustomerID, fDate, fMaker, fQYAdress, fQuality, fDeliveryDate, fDeliveryMethod,
                         fDeliveryAdress, fBalanceMethod, fEarnest, fTransportMethod, fCasing, fCheck, fDissension,
                         fOther, fSouthScale, fNorthScale,
                         fSAType, fSBType, fSCType, fSASpec, fSBSpec, fSCSpec, fSAScale, fSBScale, fSCScale,
                         fNAType, fNBType, fNASpec, fNBSpec, fNAScale, fNBScale, fSNotes, fNNotes)
  values (id, no, cust, current_date - daysago, '系统管理员', '本公司会议室', '按国家标准 GB/T 2660 执行，色差不低于4级',
          current_date - daysago + 45, '签约后45天内交货', '需方仓库，供方送货', '货到验收后30天内付清', 30,
          '汽运，运费由供方承担', '每件独立胶袋，十件一箱', '到货后7日内验收，逾期视为合格',
          '协商解决，协商不成由供方所在地法院管辖', '未尽事宜双方另行协商',
          '1:2:2', '1:1',
          'A-01', 'A-01', 'A-01', 'S', 'M', 'L', '1', '2', '2',
          'B-02', 'B-02', 'M', 'L', '1', '1', '尺码按附表执行', '颜色另行确认');
  insert into tContractSub (fID, fResID, fQty, fUnitPrice) values (id, p1, q1, u1), (id, p2, q2, u2);
  perform pg_temp.demo_state('tContract', id, state, '系统管理员');
  return no;
end $$;

create function pg_temp.demo_order(cust integer, contractno text, p1 integer, q1 numeric, u1 numeric, p2 integer,
                                   q2 numeric, u2 numeric, daysago integer, state text) returns void
language plpgsql as $$
declare
  id integer := (select innumber from pGetInNumber(1));
begin
  insert into tSellOrder (fID, fNO, fCustomerID, fContractNO, fDate, fShipDate, fEarnest, fSeller, fBalanceMethod,
                          fMaker, fRemarks)
  values (id, (select outnumber from pGetOutNumber(1)), cust, contractno, current_date - daysago,
          current_date - daysago + 30, 20, (select fName from vSeller order by fCode limit 1), '月结30天',
          '系统管理员', case when contractno is null then null else '按合同交货' end);
  insert into tSellOrderSub (fID, fResID, fQty, fUnitPrice) values (id, p1, q1, u1), (id, p2, q2, u2);
  perform pg_temp.demo_state('tSellOrder', id, state, '系统管理员');
end $$;

do $$
declare
  c1 integer := pg_temp.demo_pick('tCustomer', 1);
  c2 integer := pg_temp.demo_pick('tCustomer', 2);
  c3 integer := pg_temp.demo_pick('tCustomer', 3);
  p1 integer := pg_temp.demo_pick('tProduct', 1);
  p2 integer := pg_temp.demo_pick('tProduct', 2);
  p3 integer := pg_temp.demo_pick('tProduct', 3);
  p4 integer := pg_temp.demo_pick('tProduct', 4);
  ordered text;
begin
  if c1 is null or p1 is null then
    raise notice 'no demo customers or products: no demo contracts and sell orders';
    return;
  end if;
  -- contracts: one made into an order, one still offered to the order import, one being
  -- drafted, one voided
  ordered := pg_temp.demo_contract(c1, p1, 600, 48.00, p2, 400, 65.50, 40, '审核');
  perform pg_temp.demo_contract(c2, p3, 1200, 32.80, p4, 800, 27.00, 12, '审核');
  perform pg_temp.demo_contract(c3, p2, 300, 66.00, p3, 300, 33.00, 3, '未审核');
  perform pg_temp.demo_contract(c1, p4, 500, 26.50, p1, 200, 47.00, 60, '作废');

  -- sell orders: the contract's order, open orders, a draft, a voided and a finished one
  perform pg_temp.demo_order(c1, ordered, p1, 600, 48.00, p2, 400, 65.50, 35, '审核');
  perform pg_temp.demo_order(c2, null, p3, 250, 33.00, p1, 120, 49.00, 10, '审核');
  perform pg_temp.demo_order(c3, null, p4, 180, 27.50, p2, 90, 66.00, 2, '未审核');
  perform pg_temp.demo_order(c2, null, p1, 100, 50.00, p3, 100, 34.00, 50, '作废');
  perform pg_temp.demo_order(c3, null, p2, 220, 64.00, p4, 300, 26.00, 75, '结单');
end $$;
