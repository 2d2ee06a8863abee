-- The account-book template (tessortem) is built from the files of this folder in
-- name order, one file per subsystem, on a fresh database owned by the client login.
-- Each later file may rely on the tables of the files before it.
select 1;
