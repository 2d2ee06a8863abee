-- Passwords are kept as salted hashes of the password with its ASCII letters
-- upper-cased, so that comparing stays case-insensitive for ASCII letters only.
-- Re-runnable: shared by the system database and every account book.
create extension if not exists pgcrypto;

create or replace function fn_ascii_upper(p text) returns text
language sql immutable as $$
  select translate(coalesce(p, ''), 'abcdefghijklmnopqrstuvwxyz', 'ABCDEFGHIJKLMNOPQRSTUVWXYZ')
$$;

create or replace function fn_pwhash(p text) returns text
language sql volatile as $$
  select crypt(fn_ascii_upper(p), gen_salt('bf', 8))
$$;

-- An empty or missing hash stands for the empty password.
create or replace function fn_pwcheck(p text, stored text) returns boolean
language sql stable as $$
  select case when coalesce(stored, '') = '' then coalesce(p, '') = ''
              else crypt(fn_ascii_upper(p), stored) = stored end
$$;
