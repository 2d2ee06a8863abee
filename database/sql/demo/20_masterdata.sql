-- Demo master data of a small garment factory making shirts, T-shirts and trousers:
-- catalogues, employees, product types, fabrics, trims, styles in colours and sizes with
-- two-level BOMs, areas, customers and providers with opening balances (written before
-- the account book takes effect). Rows refer to each other by code, never by fixed IDs.
-- Finished styles have numeric codes, so they come first in code order.

insert into tUnits (fName, fNotes) values
  ('件', '服装成品'), ('条', '裤装、拉链'), ('套', '裁片套件'), ('米', '面料、衬料'), ('码', '进口面料'),
  ('个', '标签、包装'), ('粒', '纽扣'), ('卷', '缝纫线'), ('张', '吊牌'), ('打', '12件'), ('公斤', '纱线');

insert into tDepartment (fCode, fName, fDeptManager, fTel) values
  ('01', '总经理室', '王建国', '0512-65230001'),
  ('02', '销售部', '李明', '0512-65230010'),
  ('03', '采购部', '陈芳', '0512-65230020'),
  ('04', '生产部', '赵立强', '0512-65230030'),
  ('05', '仓储部', '孙伟', '0512-65230040'),
  ('06', '财务部', '周敏', '0512-65230050'),
  ('07', '技术部', '吴海燕', '0512-65230060');
insert into tDepartment (fCode, fName, fParentID)
  select v.code, v.name, d.fID
    from (values ('02-1', '内销科', '02'), ('02-2', '外贸科', '02'),
                 ('04-1', '裁剪车间', '04'), ('04-2', '缝制车间', '04'), ('04-3', '整烫包装车间', '04'),
                 ('07-1', '样板房', '07')) as v(code, name, parent)
    join tDepartment d on d.fCode = v.parent;

insert into tEType (fName, fNotes) values ('管理人员', null), ('技术员', '制版、工艺'), ('生产工人', '车间一线');

insert into tEmployee (fCode, fName, fDeptID, fTypeID, fSex, fPosition, fMobile, fDegree, fInTime)
  select v.code, v.name, d.fID, t.fID, v.sex, v.pos, v.mobile, v.degree, v.intime::date
    from (values
      ('E001', '王建国', '01', '管理人员', '男', '总经理', '13906210001', '本科', '2015-03-01'),
      ('E101', '李明', '02-1', '销售员', '男', '销售经理', '13906210101', '本科', '2016-05-10'),
      ('E102', '刘晓燕', '02-1', '销售员', '女', '业务员', '13906210102', '大专', '2019-07-01'),
      ('E103', '张伟', '02-2', '销售员', '男', '外贸业务员', '13906210103', '本科', '2020-02-17'),
      ('E201', '陈芳', '03', '采购员', '女', '采购主管', '13906210201', '本科', '2017-04-01'),
      ('E202', '黄志军', '03', '采购员', '男', '采购员', '13906210202', '大专', '2021-09-01'),
      ('E301', '孙伟', '05', '仓管员', '男', '仓库主管', '13906210301', '高中', '2016-08-15'),
      ('E302', '马丽', '05', '仓管员', '女', '面辅料仓管', '13906210302', '高中', '2018-03-20'),
      ('E303', '郭强', '05', '仓管员', '男', '成品仓管', '13906210303', '初中', '2022-06-06'),
      ('E401', '周敏', '06', '出纳员', '女', '出纳', '13906210401', '大专', '2018-11-01'),
      ('E501', '赵立强', '04', '管理人员', '男', '生产经理', '13906210501', '大专', '2015-06-01'),
      ('E502', '何小红', '04-1', '生产工人', '女', '裁床组长', '13906210502', '初中', '2017-02-20'),
      ('E503', '林秀英', '04-2', '生产工人', '女', '车缝工', '13906210503', '初中', '2019-03-11'),
      ('E601', '吴海燕', '07-1', '技术员', '女', '版师', '13906210601', '大专', '2016-09-01'))
      as v(code, name, dept, kind, sex, pos, mobile, degree, intime)
    join tDepartment d on d.fCode = v.dept
    join tEType t on t.fName = v.kind;

insert into tStorage (fCode, fName, fAddress, fManager, fTel, fNotes) values
  ('S01', '面料仓', '厂区一号楼一层', '马丽', '0512-65230041', '梭织、针织面料及衬料'),
  ('S02', '辅料仓', '厂区一号楼二层', '马丽', '0512-65230042', '纽扣、拉链、线、标签、包装'),
  ('S03', '半成品仓', '厂区二号楼一层', '孙伟', '0512-65230043', '裁片、部件'),
  ('S04', '成品仓', '厂区三号楼', '郭强', '0512-65230044', '待发货成品');

insert into tMoney (fMoney, fRate) values ('人民币', 1), ('美元', 7.10), ('欧元', 7.75), ('港币', 0.91), ('日元', 0.048);

insert into tPType (fCode, fName, fNotes) values
  ('P01', '面料供应商', '梭织、针织面料'), ('P02', '辅料供应商', '纽扣拉链标签等'),
  ('P03', '外协加工', '绣花、印花、洗水'), ('P04', '物流服务', '运输');

insert into tTranMode (fTranName, fNotes) values
  ('汽车运输', '省内、周边'), ('铁路运输', '长途'), ('海运', '出口'), ('空运', '急单'), ('快递', '样衣、小件'),
  ('客户自提', null);

insert into tFee (fName, fNotes) values
  ('水电费', '车间分摊'), ('设备折旧', '缝纫设备'), ('外发加工费', '绣花印花'), ('运输费', null),
  ('包装费', '纸箱胶带'), ('管理费用', '分摊');

insert into tArea (fCode, fName) values ('01', '华东'), ('02', '华南'), ('03', '华北'), ('04', '海外');
insert into tArea (fCode, fName, fParentID)
  select v.code, v.name, a.fID
    from (values ('01-1', '上海', '01'), ('01-2', '江苏', '01'), ('01-3', '浙江', '01'),
                 ('02-1', '广东', '02'), ('02-2', '福建', '02'), ('03-1', '北京', '03'), ('03-2', '天津', '03'),
                 ('04-1', '日本', '04'), ('04-2', '欧洲', '04')) as v(code, name, parent)
    join tArea a on a.fCode = v.parent;

insert into tCustomer (fCode, fName, fFullName, fAreaID, fAddress, fPostCode, fTel, fFax, fRelation, fMobilePhone,
                       fEmail, fBank, fBankAccount, fBeginDate, fOriginSum, fRemain, fMaxPaySum, fMaxRemain, fRate)
  select v.code, v.name, v.fullname, a.fID, v.address, v.post, v.tel, v.fax, v.who, v.mobile, v.email, v.bank,
         v.account, date '2024-01-01', v.origin, v.remain, v.maxpay, v.maxremain, v.rate
    from (values
      ('K001', '上海华联服饰', '上海华联服饰有限公司', '01-1', '上海市黄浦区南京东路300号', '200001', '021-63210001',
       '021-63210002', '钱立', '13801630001', 'qianli@hualian.example', '工商银行南京东路支行', '1001210009000123401',
       50000.00, 5000.00, 200000.00, 100000.00, 30.00),
      ('K002', '杭州美衣坊', '杭州美衣坊服装商贸有限公司', '01-3', '杭州市上城区解放路88号', '310002', '0571-87010001',
       null, '沈佳', '13905710001', 'shenjia@meiyifang.example', '建设银行解放路支行', '33001610001052500012',
       12000.00, 0.00, 80000.00, 50000.00, 20.00),
      ('K003', '广州天河时尚百货', '广州天河时尚百货有限公司', '02-1', '广州市天河区天河路208号', '510620',
       '020-38880001', '020-38880002', '梁伟明', '13902000001', 'liangwm@thfashion.example', '招商银行天河支行',
       '120908888810001', 0.00, 0.00, 100000.00, 50000.00, 30.00),
      ('K004', '北京东方服饰连锁', '北京东方服饰连锁有限公司', '03-1', '北京市朝阳区建国路77号', '100022',
       '010-65080001', null, '高峰', '13901000001', 'gaofeng@dongfang.example', '中国银行建国路支行',
       '340256789001', 8600.00, 2000.00, 150000.00, 80000.00, 30.00),
      ('K005', '丸山商事', '丸山商事株式会社', '04-1', '大阪市中央区本町2-1-1', '541-0053', '+81-6-62610001',
       '+81-6-62610002', '山田太郎', null, 'yamada@maruyama.example', '三菱UFJ银行本町支店', '0012345',
       0.00, 0.00, 500000.00, 200000.00, 30.00))
      as v(code, name, fullname, area, address, post, tel, fax, who, mobile, email, bank, account, origin, remain,
           maxpay, maxremain, rate)
    join tArea a on a.fCode = v.area;

insert into tProvider (fCode, fName, fFullName, fAreaID, fTypeID, fAddress, fPostCode, fTel, fFax, fRelation,
                       fMobilePhone, fBank, fBankAccount, fBeginDate, fOriginSum, fRemain, fMaxPaySum, fMaxRemain)
  select v.code, v.name, v.fullname, a.fID, t.fID, v.address, v.post, v.tel, v.fax, v.who, v.mobile, v.bank,
         v.account, date '2024-01-01', v.origin, v.remain, v.maxpay, v.maxremain
    from (values
      ('G001', '恒盛纺织', '江苏恒盛纺织有限公司', '01-2', 'P01', '吴江市盛泽镇纺织路18号', '215228', '0512-63550001',
       '0512-63550002', '徐建华', '13962550001', '农业银行盛泽支行', '10542101040001234', 36800.00, 0.00,
       300000.00, 100000.00),
      ('G002', '华纺布业', '绍兴柯桥华纺布业有限公司', '01-3', 'P01', '绍兴市柯桥区轻纺城大道1号', '312030',
       '0575-84110001', null, '金晓东', '13957510001', '绍兴银行柯桥支行', '1125001000201', 15200.00, 3000.00,
       200000.00, 80000.00),
      ('G003', '强大辅料', '义乌强大辅料有限公司', '01-3', 'P02', '义乌市福田街道辅料市场D区', '322000',
       '0579-85550001', null, '楼强', '13957910001', '义乌农商银行', '201000123456789', 4300.00, 0.00,
       50000.00, 20000.00),
      ('G004', '金鹰拉链', '石狮金鹰拉链厂', '02-2', 'P02', '石狮市宝盖镇工业区', '362700', '0595-88770001', null,
       '蔡志明', '13905950001', '兴业银行石狮支行', '155010100100012345', 0.00, 1000.00, 30000.00, 10000.00),
      ('G005', '顺达物流', '上海顺达物流有限公司', '01-1', 'P04', '上海市宝山区铁力路1200号', '201900',
       '021-56780001', null, '唐军', '13817560001', '交通银行宝山支行', '310066726018010012345', 0.00, 0.00,
       20000.00, 5000.00))
      as v(code, name, fullname, area, ptype, address, post, tel, fax, who, mobile, bank, account, origin, remain,
           maxpay, maxremain)
    join tArea a on a.fCode = v.area
    join tPType t on t.fCode = v.ptype;

insert into tProductType (fCode, fName, fNotes) values
  ('01', '成品', '服装成品'), ('02', '半成品', '裁片、部件'), ('03', '面料', null), ('04', '辅料', null);
insert into tProductType (fCode, fName, fParentID)
  select v.code, v.name, t.fID
    from (values ('01-1', '衬衫', '01'), ('01-2', 'T恤', '01'), ('01-3', '裤装', '01'),
                 ('02-1', '部件', '02'),
                 ('03-1', '梭织面料', '03'), ('03-2', '针织面料', '03'), ('03-3', '衬料', '03'),
                 ('04-1', '纽扣拉链', '04'), ('04-2', '缝纫线', '04'), ('04-3', '标签吊牌', '04'),
                 ('04-4', '包装材料', '04')) as v(code, name, parent)
    join tProductType t on t.fCode = v.parent;

insert into tProduct (fCode, fName, fTypeID, fSpec, fEnglishName, fColor, fLevel, fUnitsName, fWholePrice,
                      fRetailPrice, fPrePrice, fRefPrice, fMaxNum, fMinNum, fIsPackage, fNotes)
  select v.code, v.name, t.fID, v.sizing, v.english, v.color, v.grade, v.unit, v.whole, v.retail, v.cost, v.ref,
         v.maxnum, v.minnum, v.assembled, v.notes
    from (values
      -- finished styles: style number, colour, size
      ('1001-WH-M', '男式长袖衬衫', '01-1', 'M(170/88A)', 'Men''s long-sleeve shirt', '白色', '一等品', '件',
       68.00, 168.00, 42.50, 70.00, 2000, 100, 1, '款号1001'),
      ('1001-WH-L', '男式长袖衬衫', '01-1', 'L(175/92A)', 'Men''s long-sleeve shirt', '白色', '一等品', '件',
       68.00, 168.00, 43.80, 70.00, 2000, 100, 1, '款号1001'),
      ('1001-BL-M', '男式长袖衬衫', '01-1', 'M(170/88A)', 'Men''s long-sleeve shirt', '浅蓝', '一等品', '件',
       68.00, 168.00, 42.50, 70.00, 1500, 100, 1, '款号1001'),
      ('1001-BL-L', '男式长袖衬衫', '01-1', 'L(175/92A)', 'Men''s long-sleeve shirt', '浅蓝', '一等品', '件',
       68.00, 168.00, 43.80, 70.00, 1500, 100, 1, '款号1001'),
      ('2001-RD-S', '女式圆领T恤', '01-2', 'S(155/80A)', 'Women''s crew-neck T-shirt', '大红', '一等品', '件',
       32.00, 79.00, 18.60, 33.00, 3000, 200, 1, '款号2001'),
      ('2001-RD-M', '女式圆领T恤', '01-2', 'M(160/84A)', 'Women''s crew-neck T-shirt', '大红', '一等品', '件',
       32.00, 79.00, 19.20, 33.00, 3000, 200, 1, '款号2001'),
      ('2001-BK-S', '女式圆领T恤', '01-2', 'S(155/80A)', 'Women''s crew-neck T-shirt', '黑色', '一等品', '件',
       32.00, 79.00, 18.60, 33.00, 3000, 200, 1, '款号2001'),
      ('2001-BK-M', '女式圆领T恤', '01-2', 'M(160/84A)', 'Women''s crew-neck T-shirt', '黑色', '一等品', '件',
       32.00, 79.00, 19.20, 33.00, 3000, 200, 1, '款号2001'),
      ('3001-KH-30', '男式休闲长裤', '01-3', '30(170/76A)', 'Men''s casual trousers', '卡其', '一等品', '条',
       85.00, 199.00, 52.00, 88.00, 1200, 80, 1, '款号3001'),
      ('3001-KH-32', '男式休闲长裤', '01-3', '32(175/80A)', 'Men''s casual trousers', '卡其', '一等品', '条',
       85.00, 199.00, 53.50, 88.00, 1200, 80, 1, '款号3001'),
      -- semi-finished parts, each shared by the sizes of a colour
      ('B1001-CL-WH', '衬衫领(白)', '02-1', '领座+翻领', null, '白色', null, '套', null, null, 3.20, null,
       null, null, 1, '缝制车间做领'),
      ('B1001-CL-BL', '衬衫领(浅蓝)', '02-1', '领座+翻领', null, '浅蓝', null, '套', null, null, 3.20, null,
       null, null, 1, '缝制车间做领'),
      ('B2001-RB-RD', '罗纹领口(大红)', '02-1', '1x1罗纹', null, '大红', null, '条', null, null, 0.80, null,
       null, null, 1, null),
      ('B2001-RB-BK', '罗纹领口(黑)', '02-1', '1x1罗纹', null, '黑色', null, '条', null, null, 0.80, null,
       null, null, 1, null),
      ('B3001-WB-KH', '裤腰头(卡其)', '02-1', '4cm宽', null, '卡其', null, '条', null, null, 2.60, null,
       null, null, 1, null),
      -- fabrics
      ('F001', '全棉府绸', '03-1', '40x40/133x72 57/58"', 'Cotton poplin', '白色', 'A级', '米', null, null,
       16.50, 17.00, 20000, 2000, 0, '恒盛纺织'),
      ('F002', '全棉府绸', '03-1', '40x40/133x72 57/58"', 'Cotton poplin', '浅蓝', 'A级', '米', null, null,
       17.20, 17.50, 15000, 1500, 0, '恒盛纺织'),
      ('F003', '精梳棉汗布', '03-2', '32S 180g/m2', 'Combed cotton jersey', '大红', 'A级', '米', null, null,
       12.80, 13.00, 20000, 2000, 0, '华纺布业'),
      ('F004', '精梳棉汗布', '03-2', '32S 180g/m2', 'Combed cotton jersey', '黑色', 'A级', '米', null, null,
       12.80, 13.00, 20000, 2000, 0, '华纺布业'),
      ('F005', '棉弹斜纹布', '03-1', '16x12+70D 3/1', 'Cotton stretch twill', '卡其', 'A级', '米', null, null,
       21.00, 21.50, 10000, 1000, 0, '华纺布业'),
      ('F006', '1x1罗纹布', '03-2', '32S 220g/m2', 'Rib 1x1', '大红', 'A级', '米', null, null, 14.00, 14.00,
       2000, 200, 0, null),
      ('F007', '1x1罗纹布', '03-2', '32S 220g/m2', 'Rib 1x1', '黑色', 'A级', '米', null, null, 14.00, 14.00,
       2000, 200, 0, null),
      ('F010', '有纺粘合衬', '03-3', '30g/m2', 'Woven fusible interlining', '白色', null, '米', null, null,
       4.50, 4.50, 5000, 500, 0, null),
      -- trims
      ('T001', '四眼树脂纽扣', '04-1', '11.5mm', 'Resin button 4-hole', '本白', null, '粒', null, null,
       0.06, 0.06, 200000, 20000, 0, null),
      ('T002', '金属工字扣', '04-1', '17mm', 'Metal shank button', '古铜', null, '粒', null, null, 0.35, 0.35,
       20000, 2000, 0, null),
      ('T003', '金属拉链', '04-1', '3#闭尾 18cm', 'Metal zipper', '古铜', null, '条', null, null, 1.20, 1.20,
       10000, 1000, 0, '金鹰拉链'),
      ('T004', '涤纶缝纫线', '04-2', '40S/2 5000码', 'Polyester sewing thread', '配色', null, '卷', null, null,
       6.50, 6.50, 500, 50, 0, null),
      ('T005', '织唛主标', '04-3', '5x2cm', 'Woven main label', null, null, '个', null, null, 0.15, 0.15, 50000,
       5000, 0, null),
      ('T006', '尺码标', '04-3', '1.5x1cm', 'Size label', null, null, '个', null, null, 0.03, 0.03, 50000, 5000,
       0, null),
      ('T007', '吊牌', '04-3', '铜版纸 9x5cm', 'Hang tag', null, null, '张', null, null, 0.12, 0.12, 50000, 5000,
       0, null),
      ('T008', 'PE自粘包装袋', '04-4', '30x40cm', 'PE bag', '透明', null, '个', null, null, 0.18, 0.18, 50000,
       5000, 0, null))
      as v(code, name, type, sizing, english, color, grade, unit, whole, retail, cost, ref, maxnum, minnum,
           assembled, notes)
    join tProductType t on t.fCode = v.type;

-- Two-level BOMs: style -> part (collar, rib, waistband) -> fabric, plus fabric and trims
-- used by the style directly.
insert into tBOM (fParentID, fPartID, fQty, fNotes)
  select p.fID, c.fID, v.qty, v.notes
    from (values
      ('B1001-CL-WH', 'F001', 0.15, null), ('B1001-CL-WH', 'F010', 0.10, '领衬'),
      ('B1001-CL-BL', 'F002', 0.15, null), ('B1001-CL-BL', 'F010', 0.10, '领衬'),
      ('B2001-RB-RD', 'F006', 0.05, null), ('B2001-RB-BK', 'F007', 0.05, null),
      ('B3001-WB-KH', 'F005', 0.12, null), ('B3001-WB-KH', 'F010', 0.08, '腰衬'),
      ('1001-WH-M', 'B1001-CL-WH', 1, null), ('1001-WH-M', 'F001', 1.45, '排料用量'), ('1001-WH-M', 'F010', 0.05, '门襟衬'),
      ('1001-WH-M', 'T001', 9, '含备扣1粒'), ('1001-WH-M', 'T004', 0.04, null), ('1001-WH-M', 'T005', 1, null),
      ('1001-WH-M', 'T006', 1, null), ('1001-WH-M', 'T007', 1, null), ('1001-WH-M', 'T008', 1, null),
      ('1001-WH-L', 'B1001-CL-WH', 1, null), ('1001-WH-L', 'F001', 1.55, '排料用量'), ('1001-WH-L', 'F010', 0.05, '门襟衬'),
      ('1001-WH-L', 'T001', 9, '含备扣1粒'), ('1001-WH-L', 'T004', 0.04, null), ('1001-WH-L', 'T005', 1, null),
      ('1001-WH-L', 'T006', 1, null), ('1001-WH-L', 'T007', 1, null), ('1001-WH-L', 'T008', 1, null),
      ('1001-BL-M', 'B1001-CL-BL', 1, null), ('1001-BL-M', 'F002', 1.45, '排料用量'), ('1001-BL-M', 'F010', 0.05, '门襟衬'),
      ('1001-BL-M', 'T001', 9, '含备扣1粒'), ('1001-BL-M', 'T004', 0.04, null), ('1001-BL-M', 'T005', 1, null),
      ('1001-BL-M', 'T006', 1, null), ('1001-BL-M', 'T007', 1, null), ('1001-BL-M', 'T008', 1, null),
      ('1001-BL-L', 'B1001-CL-BL', 1, null), ('1001-BL-L', 'F002', 1.55, '排料用量'), ('1001-BL-L', 'F010', 0.05, '门襟衬'),
      ('1001-BL-L', 'T001', 9, '含备扣1粒'), ('1001-BL-L', 'T004', 0.04, null), ('1001-BL-L', 'T005', 1, null),
      ('1001-BL-L', 'T006', 1, null), ('1001-BL-L', 'T007', 1, null), ('1001-BL-L', 'T008', 1, null),
      ('2001-RD-S', 'B2001-RB-RD', 1, null), ('2001-RD-S', 'F003', 0.85, null), ('2001-RD-S', 'T004', 0.03, null),
      ('2001-RD-S', 'T005', 1, null), ('2001-RD-S', 'T006', 1, null), ('2001-RD-S', 'T007', 1, null),
      ('2001-RD-S', 'T008', 1, null),
      ('2001-RD-M', 'B2001-RB-RD', 1, null), ('2001-RD-M', 'F003', 0.92, null), ('2001-RD-M', 'T004', 0.03, null),
      ('2001-RD-M', 'T005', 1, null), ('2001-RD-M', 'T006', 1, null), ('2001-RD-M', 'T007', 1, null),
      ('2001-RD-M', 'T008', 1, null),
      ('2001-BK-S', 'B2001-RB-BK', 1, null), ('2001-BK-S', 'F004', 0.85, null), ('2001-BK-S', 'T004', 0.03, null),
      ('2001-BK-S', 'T005', 1, null), ('2001-BK-S', 'T006', 1, null), ('2001-BK-S', 'T007', 1, null),
      ('2001-BK-S', 'T008', 1, null),
      ('2001-BK-M', 'B2001-RB-BK', 1, null), ('2001-BK-M', 'F004', 0.92, null), ('2001-BK-M', 'T004', 0.03, null),
      ('2001-BK-M', 'T005', 1, null), ('2001-BK-M', 'T006', 1, null), ('2001-BK-M', 'T007', 1, null),
      ('2001-BK-M', 'T008', 1, null),
      ('3001-KH-30', 'B3001-WB-KH', 1, null), ('3001-KH-30', 'F005', 1.20, null), ('3001-KH-30', 'T002', 1, null),
      ('3001-KH-30', 'T003', 1, null), ('3001-KH-30', 'T004', 0.06, null), ('3001-KH-30', 'T005', 1, null),
      ('3001-KH-30', 'T006', 1, null), ('3001-KH-30', 'T007', 1, null), ('3001-KH-30', 'T008', 1, null),
      ('3001-KH-32', 'B3001-WB-KH', 1, null), ('3001-KH-32', 'F005', 1.28, null), ('3001-KH-32', 'T002', 1, null),
      ('3001-KH-32', 'T003', 1, null), ('3001-KH-32', 'T004', 0.06, null), ('3001-KH-32', 'T005', 1, null),
      ('3001-KH-32', 'T006', 1, null), ('3001-KH-32', 'T007', 1, null), ('3001-KH-32', 'T008', 1, null))
      as v(parent, part, qty, notes)
    join tProduct p on p.fCode = v.parent
    join tProduct c on c.fCode = v.part;

-- The Japanese customer's own article numbers.
insert into tProductOUT (fCode, fName, fProdIDIN, fNotes)
  select v.code, v.name, p.fID, v.notes
    from (values ('MR-SH-0101', 'Dress shirt white M', '1001-WH-M', '丸山'),
                 ('MR-SH-0102', 'Dress shirt white L', '1001-WH-L', '丸山'),
                 ('MR-TS-0201', 'Ladies tee black M', '2001-BK-M', '丸山')) as v(code, name, prod, notes)
    join tProduct p on p.fCode = v.prod;
