-- A step for the tests only: its first statement works, its second fails, so nothing
-- of it may stay.
create table tHalfDone (fID integer primary key);
update tUser set fNoSuchColumn = 1;
