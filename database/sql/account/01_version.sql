-- The version of this database's schema, one row per step that brought it there. The
-- files of this folder make version 1; later versions come only from the upgrade
-- steps in ../upgrade/account, so that books made earlier can follow with their rows.
create table tSchemaVersion (
  fVersion integer primary key check (fVersion >= 1),
  fStep    varchar(100) not null,
  fApplied timestamp(0) not null default localtimestamp(0)
);
insert into tSchemaVersion (fVersion, fStep) values (1, 'base');
