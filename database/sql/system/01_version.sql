-- The version of the system database's schema, one row per step that brought it
-- there. The files of this folder make version 1; later versions come only from the
-- upgrade steps in ../upgrade/system. Re-runnable.
create table if not exists tSchemaVersion (
  fVersion integer primary key check (fVersion >= 1),
  fStep    varchar(100) not null,
  fApplied timestamp(0) not null default localtimestamp(0)
);
insert into tSchemaVersion (fVersion, fStep)
select 1, 'base' where not exists (select 1 from tSchemaVersion);
