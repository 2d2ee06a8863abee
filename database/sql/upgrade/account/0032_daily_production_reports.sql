-- Daily production reports (生产日报表): per working day, one row per product, produce
-- order and process with the quantity produced and the hours worked, and who reported it
-- when. A row is kept only with its product, produce order and process.

create table tReport (
  fID        integer generated always as identity primary key,
  fDay       date not null,
  fProdID    integer not null references tProduct (fID),
  fProduceID integer not null references tProduceOrder (fID),
  fProcessID integer not null,  -- a process of the order's plan; plans are re-made, so no reference
  fQty       numeric(10,2),
  fTime      numeric(10,2),
  fDate      date not null default current_date,
  fUser      varchar(20)
);
comment on table tReport is '生产日报';
create index tReport_fDay on tReport (fDay, fProduceID, fProcessID, fProdID);
create index tReport_fProduceID on tReport (fProduceID);
create index tReport_fProdID on tReport (fProdID);

-- the window's messages, in its order
create trigger t1_require before insert or update on tReport
  for each row execute function fn_require(
    '#fprodid', '产品不能为空', '#fproduceid', '生产单不能为空', '#fprocessid', '生产工序不能为空');

select fn_grant_client();
