-- Production flow cards (产品流转卡, bill type 25) and quality records (质量记录单, bill
-- type 24: fabric pieces and garment days). Bills without confirmation: the confirm
-- columns exist for the bill registry and stay 0. A card or record belongs to a produce
-- order in production whose plan makes its product; it carries the order's sell order
-- and that order's customer.

create table tProduceFlowCard (
  fID               integer primary key,
  fNO               varchar(20) not null unique,
  fDate             date default current_date,
  fMaker            varchar(20),
  fSubmitFlag       smallint not null default 0 check (fSubmitFlag = 0),
  fSubmitDate       date,
  fSubmitUser       varchar(20),
  fProductID        integer references tProduct (fID),
  fProduceID        integer references tProduceOrder (fID),
  fSOID             integer references tSellOrder (fID),
  fCustomerID       integer references tCustomer (fID),
  fQty              numeric(10,2),
  faMenFu           varchar(50),
  faXunHuan         varchar(50),
  faKeZhong         varchar(50),
  faSuoShuiLv       varchar(50),
  faPiBuZhongLiang  varchar(50),
  faDate            date,
  faMaker           varchar(50),
  fbJiTai           varchar(50),
  fbZhenShu         varchar(50),
  fbTongJing        varchar(50),
  fbPiBuMenFu       varchar(50),
  fbXunHuan         varchar(50),
  fbPiBuKeZhong     varchar(50),
  fbChouZheng       varchar(50),
  fbDate            date,
  fbMaker           varchar(50),
  fcMenFu           varchar(50),
  fcXunHuan         varchar(50),
  fcChengPinKeZhong varchar(50),
  fcSuoShuiLv       varchar(50),
  fcDingPoQiangLi   varchar(50),
  fcHZSeNaoDu       varchar(50),
  fcNXSeNaoDuS      varchar(50),
  fcNXSeNaoDuZ      varchar(50),
  fcMCSeNaoDuG      varchar(50),
  fcMCSeNaoDuS      varchar(50),
  fcHuiXiu          smallint not null default 0 check (fcHuiXiu in (0, 1)),
  fcDate            date,
  fcMaker           varchar(50),
  fdMenFu           varchar(50),
  fdXunHuan         varchar(50),
  fdCiDian          varchar(50),
  fdPoDong          varchar(50),
  fdYouZhen         varchar(50),
  fdHuaSha          varchar(50),
  fdBaiHen          varchar(50),
  fdDate            date,
  fdMaker           varchar(50)
);
comment on table tProduceFlowCard is '产品流转卡';
create index tProduceFlowCard_fDate on tProduceFlowCard (fDate);
create index tProduceFlowCard_fProduceID on tProduceFlowCard (fProduceID);

create table tQualityBL (
  fID         integer primary key,
  fNO         varchar(20) not null unique,
  fDate       date default current_date,
  fMaker      varchar(20),
  fSubmitFlag smallint not null default 0 check (fSubmitFlag = 0),
  fSubmitDate date,
  fSubmitUser varchar(20),
  fProductID  integer references tProduct (fID),
  fProduceID  integer references tProduceOrder (fID),
  fProcessID  smallint not null default 0 check (fProcessID in (0, 1)),
  fSOID       integer references tSellOrder (fID),
  fCustomerID integer references tCustomer (fID),
  fQty        numeric(10,2),
  fWeight     numeric(10,2),
  fRemarks    varchar(200)
);
comment on table tQualityBL is '质量记录单（布料）';
create index tQualityBL_fDate on tQualityBL (fDate);
create index tQualityBL_fProduceID on tQualityBL (fProduceID);

create table tQualityBLSub (
  fSubID      integer generated always as identity primary key,
  fID         integer not null references tQualityBL (fID) on delete cascade,
  fNO         integer,
  fLength     numeric(10,2),
  fLevel      varchar(1),
  fWeight     numeric(10,2),
  fPDTotal    integer, fTuoBu integer, fPoDong integer, fFeiHua integer, fGouSi integer,
  fTuoZhen    integer, fShaJie integer, fYouZi integer, fSeZi integer, fSeSha integer,
  fOtherA     integer, fBaiTiaoYin integer, fSeTiaoBai integer, fSeHua integer, fChaBaiYin integer,
  fHengLu     integer, fJinXiLu integer, fZhaYin integer, fZheYin integer, fWeiXie integer,
  fOtherB     integer
);
create index tQualityBLSub_fID on tQualityBLSub (fID);

create table tQualityCY (
  fID         integer primary key,
  fNO         varchar(20) not null unique,
  fDate       date default current_date,
  fMaker      varchar(20),
  fSubmitFlag smallint not null default 0 check (fSubmitFlag = 0),
  fSubmitDate date,
  fSubmitUser varchar(20),
  fProductID  integer references tProduct (fID),
  fProduceID  integer references tProduceOrder (fID),
  fSOID       integer references tSellOrder (fID),
  fCustomerID integer references tCustomer (fID),
  fQty        numeric(10,2),
  fRemarks    varchar(200)
);
comment on table tQualityCY is '质量记录单（成衣）';
create index tQualityCY_fDate on tQualityCY (fDate);
create index tQualityCY_fProduceID on tQualityCY (fProduceID);

create table tQualityCYSub (
  fSubID       integer generated always as identity primary key,
  fID          integer not null references tQualityCY (fID) on delete cascade,
  fNO          varchar(10),
  fGroup       varchar(50),
  fCheckQty    numeric(18,0),
  fJiePian     integer, fBuPian integer, fBuXiuHua integer, fKaiMenJin integer, fTieDai integer,
  fShangLing   integer, fDingZhuBiao integer, fSiXian integer, fKanChe integer, fShangLaLian integer,
  fHeJian      integer, fKaiDai integer, fZuoLing integer, fXiaTi integer, fXiuKou integer,
  fLiBu        integer, fShangXiu integer, fOther integer
);
create index tQualityCYSub_fID on tQualityCYSub (fID);

create trigger t1_required before insert or update on tQualityBL
  for each row execute function fn_require('fproductid', '产品代码不能为空', 'fproduceid', '生产单号不能为空');
create trigger t1_required before insert or update on tQualityCY
  for each row execute function fn_require('fproductid', '产品代码不能为空', 'fproduceid', '生产单号不能为空');

-- A card or record given a produce order (or another product) needs an order in
-- production (confirmed, not void, started, not completed) whose plan makes the product.
create function fn_flow_produce_check() returns trigger
language plpgsql as $$
declare
  o record;
begin
  if NEW.fProduceID is null
     or (TG_OP = 'UPDATE' and NEW.fProduceID is not distinct from OLD.fProduceID
         and NEW.fProductID is not distinct from OLD.fProductID) then
    return NEW;
  end if;
  select * into o from tProduceOrder where fID = NEW.fProduceID;
  if o.fSubmitFlag <> 1 or o.fCancelFlag <> 0 or o.fBeginFlag <> 1 or o.fEndFlag <> 0 then
    raise exception '生产单 % 未审核、已作废、未启动或已完成！', btrim(o.fNO) using errcode = '23514';
  end if;
  if NEW.fProductID is not null
     and not exists (select 1 from vProcess where fOrderID = NEW.fProduceID and fProductID = NEW.fProductID) then
    raise exception '生产单 % 的生产计划中没有生产该产品的工序！', btrim(o.fNO) using errcode = '23514';
  end if;
  return NEW;
end $$;

create trigger t2_produce before insert or update of fProduceID, fProductID on tProduceFlowCard
  for each row execute function fn_flow_produce_check();
create trigger t2_produce before insert or update of fProduceID, fProductID on tQualityBL
  for each row execute function fn_flow_produce_check();
create trigger t2_produce before insert or update of fProduceID, fProductID on tQualityCY
  for each row execute function fn_flow_produce_check();

-- Nothing confirms these bills.
create function fn_flow_unconfirmed() returns trigger
language plpgsql as $$
begin
  if NEW.fSubmitFlag <> 0 then
    raise exception '%不需要审核！', TG_ARGV[0] using errcode = '23514';
  end if;
  return NEW;
end $$;

create trigger t0_unconfirmed before insert or update of fSubmitFlag on tProduceFlowCard
  for each row execute function fn_flow_unconfirmed('产品流转卡');
create trigger t0_unconfirmed before insert or update of fSubmitFlag on tQualityBL
  for each row execute function fn_flow_unconfirmed('质量记录单');
create trigger t0_unconfirmed before insert or update of fSubmitFlag on tQualityCY
  for each row execute function fn_flow_unconfirmed('质量记录单');

select fn_bill_register(25, 'tProduceFlowCard', '{}', 'N');
select fn_bill_register(24, 'tQualityBL', array['tQualityBLSub'], 'N');
select fn_bill_register(24, 'tQualityCY', array['tQualityCYSub'], 'N');

select fn_grant_client();
