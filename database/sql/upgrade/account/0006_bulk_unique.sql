-- Uniqueness checks of the catalogues take one lock per table and transaction instead
-- of one per row: a statement writing 50,000 rows ran out of lock memory. Writers of one
-- catalogue still queue behind each other, so two clerks saving the same code at once
-- get the catalogue's own message; the unique index on the code stays the last word.
create or replace function fn_unique() returns trigger
language plpgsql as $$
declare
  v text := to_jsonb(NEW) ->> TG_ARGV[0];
  hit boolean;
begin
  if v is null then
    return NEW;
  end if;
  perform pg_advisory_xact_lock(7303, hashtext(TG_TABLE_NAME));
  execute format('select exists(select 1 from %I.%I where upper(%I) = upper($1) and fID <> $2)',
                 TG_TABLE_SCHEMA, TG_TABLE_NAME, TG_ARGV[0])
    into hit using v, NEW.fID;
  if hit then
    raise exception '%', TG_ARGV[1] using errcode = '23505';
  end if;
  return NEW;
end $$;
