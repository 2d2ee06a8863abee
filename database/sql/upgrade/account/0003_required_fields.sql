-- Version 3 of the account books: the required values of a table as its fn_require
-- trigger states them, so that a window checks them before it saves with the same
-- messages, in the same order, and no window states them a second time.
--
--   select * from fn_required_fields('tUnits');
--   fieldname | zeroisblank | message
--   fname     | f           | 单位名称不能为空，请重新输入！
--
-- zeroisblank: 0 is empty too (the column is written "#column" in the trigger: a
-- reference where 0 means nothing chosen). A table without such a trigger has no rows.
create function fn_required_fields(tablename text)
returns table(fieldname text, zeroisblank boolean, message text)
language plpgsql stable as $$
declare
  t record;
  args text[];
  rest bytea;
  p integer;
  i integer;
begin
  for t in select g.tgargs from pg_trigger g
           where g.tgrelid = to_regclass(tablename) and g.tgfoid = 'fn_require'::regproc
           order by g.tgname loop
    -- the arguments are stored one after the other, each ended by a zero byte
    args := '{}';
    rest := t.tgargs;
    loop
      p := position('\x00'::bytea in rest);
      exit when p = 0;
      args := args || convert_from(substring(rest from 1 for p - 1), getdatabaseencoding());
      rest := substring(rest from p + 1);
    end loop;
    i := 1;
    while i < coalesce(array_length(args, 1), 0) loop
      fieldname := ltrim(args[i], '#');
      zeroisblank := args[i] like '#%';
      message := args[i + 1];
      return next;
      i := i + 2;
    end loop;
  end loop;
end $$;
