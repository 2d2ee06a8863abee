-- Demo users of the demo account book:
--   admin  系统管理员  password "admin"  (administrator: every right)
--   XS01   王丽        password "1234"   (sales clerk: group 销售组)
-- The sales group works the whole sales page except deleting, reads the customer
-- catalogue and the stock lists, and prints the customer list.
update tUser set fName = '系统管理员', fPWD = fn_pwhash('admin') where fCode = 'admin';

insert into tUser (fCode, fName, fPWD, fFlag, fNotes)
values ('XS01', '王丽', fn_pwhash('1234'), 0, '销售部业务员');

insert into tGroup (fCode, fName, fNotes) values ('SALES', '销售组', '销售部门的业务员');

insert into tUserGroup (fUserID, fGroupId)
select u.fID, g.fID from tUser u, tGroup g where u.fCode = 'XS01' and g.fCode = 'SALES';

insert into tGroupRight (fGroupID, fFunctionID, fRun, fInsert, fEdit, fDelete, fPrint,
                         fConfirm, fCancel, fFinish, fStart)
select g.fID, f.fID, f.fRun, f.fInsert, f.fEdit, 0, f.fPrint, f.fConfirm, f.fCancel, f.fFinish, f.fStart
  from tGroup g, tFunction f
 where g.fCode = 'SALES' and f.fModuleID = 2;

-- the customer catalogue (read only) and the customer list of the system page
insert into tGroupRight (fGroupID, fFunctionID, fRun, fPrint)
select g.fID, f.fID, 1, f.fPrint
  from tGroup g, tFunction f
 where g.fCode = 'SALES' and f.fModuleID = 1 and f.fActionName in ('coCustomer', 'reCustomer');

-- the stock lists of the stock page
insert into tGroupRight (fGroupID, fFunctionID, fRun, fPrint)
select g.fID, f.fID, 1, 1
  from tGroup g, tFunction f
 where g.fCode = 'SALES' and f.fModuleID = 4 and f.fActionName in ('reStoreTotal', 'reStorage');

update tCompanyInfo
   set fCompanyName = '锦绣服装有限公司', fEnglishName = 'Jinxiu Garment Co., Ltd.',
       fAddress = '浙江省绍兴市柯桥区纺织路88号', fTel = '0575-84001234', fPostCode = '312030',
       fLawMan = '陈建国', fTaxAccout = '330621000000001', fBank = '中国工商银行柯桥支行',
       fBankAccount = '1211020009000012345', fNatureMoney = '人民币', fDefaultPrice = '含税价'
 where fID = 1;
