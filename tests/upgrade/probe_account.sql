-- A step for the tests only: a column filled from the rows already there, and a table.
alter table tUser add column fProbe varchar(60);
update tUser set fProbe = 'probe ' || fCode;
create table tUpgradeProbe (
  fID   integer primary key,
  fNote varchar(20) not null
);
insert into tUpgradeProbe (fID, fNote) values (1, 'probe');
