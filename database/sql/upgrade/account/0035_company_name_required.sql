-- The company record keeps its name: a client's save without one is refused with the
-- window's message. The owner and the server (which set up a new book, perhaps before
-- the company is named) are not held to it.

-- True when the current role owns `rel`, as the owner and the server do.
create function fn_writer_owns(rel oid) returns boolean
language sql stable as $$
  select pg_has_role((select relowner from pg_class where oid = rel), 'USAGE')
$$;

create trigger t1_require before insert or update on tCompanyInfo
  for each row when (not fn_writer_owns('tcompanyinfo'::regclass))
  execute function fn_require('fcompanyname', '企业名称不能为空！');

select fn_grant_client();
