-- Simple catalogues: units, departments, employee kinds and employees, provider types,
-- transport modes, currencies, fees, storages. Also the helpers that every master table
-- shares: the code-tree test, required fields, unique codes, tree-coded catalogues and the
-- refusal to delete rows still in use.
--
-- Transaction-level advisory locks (first key) used by the master data:
--   7301 writes to one tree-coded catalogue (second key: hash of the table name)
--   7302 writes to tBOM
--   7303 one code of one table (second key: hash of table and upper-cased code)

-- True when `code` lies in the sub-tree of `rootcode`: the code itself or a code that
-- extends it by the separator "-" ("01-1" holds "01-1-2" but not "01-10"). Compared as
-- plain text, so "_" and "%" are ordinary characters; letters compare case-insensitively.
-- An empty root holds everything.
create function fn_code_in_tree(code text, rootcode text) returns boolean
language sql immutable parallel safe as $$
  select case when coalesce(rootcode, '') = '' then true
              when code is null then false
              else upper(code) = upper(rootcode) or starts_with(upper(code), upper(rootcode) || '-') end
$$;

-- Required fields. Arguments: pairs of (column in lower case, message). Blank text is
-- missing; so is 0 in a column written "#column" (a reference where 0 means nothing chosen).
create function fn_require() returns trigger
language plpgsql as $$
declare
  j jsonb := to_jsonb(NEW);
  v text;
  i integer := 0;
begin
  while i + 1 < TG_NARGS loop
    v := nullif(btrim(j ->> ltrim(TG_ARGV[i], '#')), '');
    if v is null or (v = '0' and TG_ARGV[i] like '#%') then
      raise exception '%', TG_ARGV[i + 1] using errcode = '23502';
    end if;
    i := i + 2;
  end loop;
  return NEW;
end $$;

-- A unique text column, compared case-insensitively as the users' searches are, with the
-- catalogue's own message. Arguments: column (lower case), message. A unique index on
-- upper(column) backs it; the lock makes a second clerk saving the same code wait for the
-- first and then get the message instead of the index's text.
create function fn_unique() returns trigger
language plpgsql as $$
declare
  v text := to_jsonb(NEW) ->> TG_ARGV[0];
  hit boolean;
begin
  if v is null then
    return NEW;
  end if;
  perform pg_advisory_xact_lock(7303, hashtext(TG_TABLE_NAME || ':' || upper(v)));
  execute format('select exists(select 1 from %I.%I where upper(%I) = upper($1) and fID <> $2)',
                 TG_TABLE_SCHEMA, TG_TABLE_NAME, TG_ARGV[0])
    into hit using v, NEW.fID;
  if hit then
    raise exception '%', TG_ARGV[1] using errcode = '23505';
  end if;
  return NEW;
end $$;

-- Tree-coded catalogues (columns fID, fCode, fParentID (0 at the top), fParentCode).
-- Keeps the code tree and the parent links the same tree, so that fn_code_in_tree finds
-- exactly a node and its descendants:
--   * a child's code is its parent's code, "-", and at least one more character;
--   * no other node's code lies between a node and its parent, and no node's code may
--     extend the code of a node that is not its ancestor;
--   * codes are unique (argument 1: the catalogue's duplicate message);
--   * a node with children can be neither deleted nor given another code.
-- fParentCode is always set here from the parent. Writes to one catalogue are serialized,
-- so two clerks cannot both pass the checks with conflicting codes.
create function fn_tree_code() returns trigger
language plpgsql as $$
declare
  t text := format('%I.%I', TG_TABLE_SCHEMA, TG_TABLE_NAME);
  pcode text := '';
  other text;
begin
  perform pg_advisory_xact_lock(7301, hashtext(TG_TABLE_NAME));
  if TG_OP = 'DELETE' then
    execute format('select fCode from %s where fParentID = $1 limit 1', t) into other using OLD.fID;
    if other is not null then
      raise exception '请先删除子类' using errcode = '23503',
        detail = format('“%s”下还有子类“%s”。', OLD.fCode, other);
    end if;
    return OLD;
  end if;

  NEW.fParentID := coalesce(NEW.fParentID, 0);
  execute format('select fCode from %s where upper(fCode) = upper($1) and fID <> $2', t)
    into other using NEW.fCode, NEW.fID;
  if other is not null then
    raise exception '%', TG_ARGV[0] using errcode = '23505';
  end if;

  if NEW.fParentID <> 0 then
    execute format('select fCode from %s where fID = $1', t) into pcode using NEW.fParentID;
    if pcode is null then
      raise exception '父类不存在，可能已被删除，请刷新后重新选择' using errcode = '23503';
    end if;
    if not (fn_code_in_tree(NEW.fCode, pcode) and length(NEW.fCode) > length(pcode) + 1) then
      raise exception '子类的代码必须继承父类的代码：应以“%-”开头', pcode using errcode = '23514';
    end if;
  end if;
  NEW.fParentCode := pcode;

  if TG_OP = 'UPDATE' and NEW.fCode is distinct from OLD.fCode then
    execute format('select fCode from %s where fParentID = $1 limit 1', t) into other using OLD.fID;
    if other is not null then
      raise exception '“%”下还有子类，不能修改它的代码', OLD.fCode using errcode = '23514';
    end if;
  end if;

  -- a node deeper than the parent whose code this code extends: it must be the parent
  execute format('select fCode from %s where fID <> $1 and length(fCode) > length($3)'
                 ' and fn_code_in_tree($2, fCode) order by length(fCode) desc limit 1', t)
    into other using NEW.fID, NEW.fCode, pcode;
  if other is not null then
    raise exception '代码“%”属于已有的“%”，请在“%”下增加子类', NEW.fCode, other, other
      using errcode = '23514';
  end if;

  if TG_OP = 'INSERT' or NEW.fCode is distinct from OLD.fCode then
    execute format('select fCode from %s where fID <> $1 and fn_code_in_tree(fCode, $2) limit 1', t)
      into other using NEW.fID, NEW.fCode;
    if other is not null then
      raise exception '已有代码“%”以“%-”开头，不能再用“%”作代码', other, NEW.fCode, NEW.fCode
        using errcode = '23514';
    end if;
  end if;
  return NEW;
end $$;

-- Refuses to delete a row that rows of other tables still refer to through a foreign key
-- without cascade, with a message a clerk can read instead of the foreign key's text.
-- Finds the referring tables in the catalog, so tables added later are covered too; a
-- referring table is named by its comment (COMMENT ON TABLE), else by its name.
-- Arguments: what the row is ("存货"), the column that names it ("fcode").
create function fn_refuse_delete_in_use() returns trigger
language plpgsql as $$
declare
  c record;
  cond text;
  used boolean;
begin
  for c in
    select k.conrelid, k.conkey, k.confkey
      from pg_constraint k
     where k.contype = 'f' and k.confrelid = TG_RELID and k.confdeltype in ('a', 'r')
     order by k.conrelid::regclass::text, k.conname
  loop
    select string_agg(format('t.%I = ($1).%I', ca.attname, pa.attname), ' and ')
      into cond
      from unnest(c.conkey, c.confkey) as u(ck, pk)
      join pg_attribute ca on ca.attrelid = c.conrelid and ca.attnum = u.ck
      join pg_attribute pa on pa.attrelid = TG_RELID and pa.attnum = u.pk;
    execute format('select exists(select 1 from %s t where %s)', c.conrelid::regclass, cond)
      into used using OLD;
    if used then
      raise exception '%“%”已被%使用，不能删除！', TG_ARGV[0], to_jsonb(OLD) ->> TG_ARGV[1],
        coalesce(obj_description(c.conrelid, 'pg_class'), c.conrelid::regclass::text)
        using errcode = '23503';
    end if;
  end loop;
  return OLD;
end $$;

-- Units of measure. Products store the unit's name, so the name is the key they refer to.
create table tUnits (
  fID    integer generated by default as identity primary key,
  fName  varchar(10) not null unique,
  fNotes varchar(200)
);
create unique index tUnits_upper_fName on tUnits (upper(fName));
comment on table tUnits is '计量单位';
create trigger t1_required before insert or update on tUnits
  for each row execute function fn_require('fname', '单位名称不能为空，请重新输入！');
create trigger t2_unique before insert or update of fName on tUnits
  for each row execute function fn_unique('fname', '单位名称重复，请重新输入');
create trigger t9_in_use before delete on tUnits
  for each row execute function fn_refuse_delete_in_use('计量单位', 'fname');

-- Departments (tree-coded).
create table tDepartment (
  fID          integer generated by default as identity primary key,
  fCode        varchar(50) not null,
  fName        varchar(50),
  fDeptManager varchar(50),
  fAddress     varchar(200),
  fTel         varchar(50),
  fFax         varchar(50),
  fEmail       varchar(50),
  fStatus      smallint not null default 1 check (fStatus in (0, 1)),
  fNotes       varchar(200),
  fParentID    integer not null default 0,
  fParentCode  varchar(50) not null default ''
);
create unique index tDepartment_upper_fCode on tDepartment (upper(fCode));
create index tDepartment_fParentID on tDepartment (fParentID);
comment on table tDepartment is '部门';
create trigger t1_required before insert or update on tDepartment
  for each row execute function fn_require('fcode', '部门编号不能为空，请重新输入！');
create trigger t3_tree before insert or update of fCode, fParentID, fParentCode or delete on tDepartment
  for each row execute function fn_tree_code('部门编码重复，请重新输入');
create trigger t9_in_use before delete on tDepartment
  for each row execute function fn_refuse_delete_in_use('部门', 'fcode');

-- Employee types. fFlag marks the built-in kinds the program relies on (1 seller,
-- 2 purchaser, 3 storage keeper, 5 cashier); types the users add have 0.
create table tEType (
  fID    integer generated by default as identity primary key,
  fName  varchar(50) not null,
  fNotes varchar(200),
  fFlag  integer not null default 0 check (fFlag >= 0)
);
create unique index tEType_upper_fName on tEType (upper(fName));
create unique index tEType_fFlag on tEType (fFlag) where fFlag <> 0;
comment on table tEType is '员工类型';
insert into tEType (fName, fNotes, fFlag) values
  ('销售员', '系统内置', 1),
  ('采购员', '系统内置', 2),
  ('仓管员', '系统内置', 3),
  ('出纳员', '系统内置', 5);

-- The built-in kinds can be neither changed nor deleted, and no one adds another.
create function fn_etype_guard() returns trigger
language plpgsql as $$
begin
  if TG_OP = 'DELETE' then
    if OLD.fFlag <> 0 then
      raise exception '“%”是系统内置的员工类型，不能删除！', OLD.fName using errcode = '23514';
    end if;
    return OLD;
  end if;
  if TG_OP = 'UPDATE' and OLD.fFlag <> 0 then
    raise exception '“%”是系统内置的员工类型，不能修改！', OLD.fName using errcode = '23514';
  end if;
  if NEW.fFlag <> 0 then
    raise exception '员工类型的内置标志不能设置' using errcode = '23514';
  end if;
  return NEW;
end $$;
create trigger t0_builtin before insert or update or delete on tEType
  for each row execute function fn_etype_guard();
create trigger t1_required before insert or update on tEType
  for each row execute function fn_require('fname', '员工类别不能为空，请重新输入！');
create trigger t2_unique before insert or update of fName on tEType
  for each row execute function fn_unique('fname', '员工类型名称重复，请重新输入');
create trigger t9_in_use before delete on tEType
  for each row execute function fn_refuse_delete_in_use('员工类型', 'fname');

-- Employees. fDeptCode is kept equal to the department's code by the database.
-- fIDCard and fHouse hold the form's "身份证号" and "安排住房".
create table tEmployee (
  fID           integer generated by default as identity primary key,
  fCode         varchar(50) not null,
  fName         varchar(50) not null,
  fDeptID       integer not null references tDepartment (fID),
  fDeptCode     varchar(50),
  fTypeID       integer not null references tEType (fID),
  fSex          varchar(50) not null check (fSex in ('男', '女')),
  fPosition     varchar(50),
  fAddress      varchar(50),
  fEmail        varchar(100),
  fTel          varchar(50),
  fMobile       varchar(50),
  fBP           varchar(50),
  fIDCard       varchar(50),
  fHouse        varchar(50),
  fDegree       varchar(50),
  fCollege      varchar(50),
  fBirthAddress varchar(50),
  fBirthday     date,
  fInTime       date,
  fOutTime      date,
  fMoney        numeric(10,2),
  fStatus       smallint not null default 1 check (fStatus in (0, 1)),
  fNotes        varchar(200)
);
create unique index tEmployee_upper_fCode on tEmployee (upper(fCode));
create index tEmployee_fDeptID on tEmployee (fDeptID);
create index tEmployee_fTypeID on tEmployee (fTypeID);
comment on table tEmployee is '职员';

create function fn_employee_sync() returns trigger
language plpgsql as $$
begin
  NEW.fDeptCode := (select d.fCode from tDepartment d where d.fID = NEW.fDeptID);
  if NEW.fDeptCode is null then
    raise exception '所选部门不存在，可能已被删除，请重新选择' using errcode = '23503';
  end if;
  if NEW.fSex not in ('男', '女') then
    raise exception '性别只能是“男”或“女”' using errcode = '23514';
  end if;
  return NEW;
end $$;
create trigger t1_required before insert or update on tEmployee
  for each row execute function fn_require(
    'fcode', '职员代码不能为空，请重新输入！',
    'fname', '职员名称不能为空，请重新输入！',
    '#ftypeid', '员工类别不能为空，请重新输入！',
    '#fdeptid', '所属部门不能为空，请重新输入！',
    'fsex', '员工性别不能为空，请重新输入！');
create trigger t2_unique before insert or update of fCode on tEmployee
  for each row execute function fn_unique('fcode', '员工编码重复，请重新输入');
create trigger t4_sync before insert or update on tEmployee
  for each row execute function fn_employee_sync();
create trigger t9_in_use before delete on tEmployee
  for each row execute function fn_refuse_delete_in_use('职员', 'fcode');

create function fn_department_code_changed() returns trigger
language plpgsql as $$
begin
  update tEmployee set fDeptCode = NEW.fCode where fDeptID = NEW.fID;
  return null;
end $$;
create trigger t5_copies after update of fCode on tDepartment
  for each row when (NEW.fCode is distinct from OLD.fCode)
  execute function fn_department_code_changed();

-- Employees of the built-in kinds. Former employees are listed too (fStatus 0), so that
-- bills that name them still find them; lists for new entries filter on fStatus.
create view vSeller as
  select e.fID, e.fCode, e.fName, e.fDeptID, e.fDeptCode, e.fTypeID, e.fSex, e.fPosition,
         e.fTel, e.fMobile, e.fStatus
    from tEmployee e join tEType t on t.fID = e.fTypeID
   where t.fFlag = 1;
create view vBuyer as
  select e.fID, e.fCode, e.fName, e.fDeptID, e.fDeptCode, e.fTypeID, e.fSex, e.fPosition,
         e.fTel, e.fMobile, e.fStatus
    from tEmployee e join tEType t on t.fID = e.fTypeID
   where t.fFlag = 2;
create view vStorageManager as
  select e.fID, e.fCode, e.fName, e.fDeptID, e.fDeptCode, e.fTypeID, e.fSex, e.fPosition,
         e.fTel, e.fMobile, e.fStatus
    from tEmployee e join tEType t on t.fID = e.fTypeID
   where t.fFlag = 3;
create view vCashier as
  select e.fID, e.fCode, e.fName, e.fDeptID, e.fDeptCode, e.fTypeID, e.fSex, e.fPosition,
         e.fTel, e.fMobile, e.fStatus
    from tEmployee e join tEType t on t.fID = e.fTypeID
   where t.fFlag = 5;

-- Provider types.
create table tPType (
  fID    integer generated by default as identity primary key,
  fCode  varchar(50) not null,
  fName  varchar(50) not null,
  fNotes varchar(50)
);
create unique index tPType_upper_fCode on tPType (upper(fCode));
comment on table tPType is '供应商类别';
create trigger t1_required before insert or update on tPType
  for each row execute function fn_require(
    'fcode', '供应商类别编号不能为空，请重新输入！',
    'fname', '供应商类别名称不能为空，请重新输入！');
create trigger t2_unique before insert or update of fCode on tPType
  for each row execute function fn_unique('fcode', '供应商类别编码重复，请重新输入');
create trigger t9_in_use before delete on tPType
  for each row execute function fn_refuse_delete_in_use('供应商类别', 'fname');

-- Transport modes.
create table tTranMode (
  fID       integer generated by default as identity primary key,
  fTranName varchar(50) not null,
  fNotes    varchar(50)
);
create unique index tTranMode_upper_fTranName on tTranMode (upper(fTranName));
comment on table tTranMode is '运输方式';
create trigger t1_required before insert or update on tTranMode
  for each row execute function fn_require('ftranname', '运输方式名称不能为空，请重新输入！');
create trigger t2_unique before insert or update of fTranName on tTranMode
  for each row execute function fn_unique('ftranname', '运输方式名称重复，请重新输入');
create trigger t9_in_use before delete on tTranMode
  for each row execute function fn_refuse_delete_in_use('运输方式', 'ftranname');

-- Currencies.
create table tMoney (
  fID    integer generated by default as identity primary key,
  fMoney varchar(50) not null,
  fRate  double precision not null
);
create unique index tMoney_upper_fMoney on tMoney (upper(fMoney));
comment on table tMoney is '币种';
create trigger t1_required before insert or update on tMoney
  for each row execute function fn_require(
    'fmoney', '币种名称不能为空，请重新输入！',
    'frate', '税率不能为空，请重新输入！');
create trigger t2_unique before insert or update of fMoney on tMoney
  for each row execute function fn_unique('fmoney', '币种名称重复，请重新输入');
create trigger t9_in_use before delete on tMoney
  for each row execute function fn_refuse_delete_in_use('币种', 'fmoney');

-- Fees (other costs of cost conversion, which store the fee's name).
create table tFee (
  fID    integer generated by default as identity primary key,
  fName  varchar(50) not null unique,
  fNotes varchar(50)
);
create unique index tFee_upper_fName on tFee (upper(fName));
comment on table tFee is '费用项目';
create trigger t1_required before insert or update on tFee
  for each row execute function fn_require('fname', '费用名称不能为空，请重新输入！');
create trigger t2_unique before insert or update of fName on tFee
  for each row execute function fn_unique('fname', '费用名称重复，请重新输入');
create trigger t9_in_use before delete on tFee
  for each row execute function fn_refuse_delete_in_use('费用项目', 'fname');

-- Storages. fManager is the storage keeper's name.
create table tStorage (
  fID      integer generated by default as identity primary key,
  fCode    varchar(50) not null,
  fName    varchar(50) not null,
  fAddress varchar(255),
  fManager varchar(50),
  fTel     varchar(50),
  fStatus  smallint not null default 1 check (fStatus in (0, 1)),
  fNotes   varchar(200),
  fMaxSum  numeric(19,4),
  fMinSum  numeric(19,4),
  fCurSum  numeric(19,4)
);
create unique index tStorage_upper_fCode on tStorage (upper(fCode));
comment on table tStorage is '仓库';
create trigger t1_required before insert or update on tStorage
  for each row execute function fn_require(
    'fcode', '仓库编号不能为空，请重新输入！',
    'fname', '仓库名称不能为空，请重新输入！');
create trigger t2_unique before insert or update of fCode on tStorage
  for each row execute function fn_unique('fcode', '仓库编码重复，请重新输入');
create trigger t9_in_use before delete on tStorage
  for each row execute function fn_refuse_delete_in_use('仓库', 'fcode');
