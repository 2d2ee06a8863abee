-- A step for the tests only.
create table tUpgradeProbe (
  fID   integer primary key,
  fNote varchar(20) not null
);
insert into tUpgradeProbe (fID, fNote) values (1, 'probe');
