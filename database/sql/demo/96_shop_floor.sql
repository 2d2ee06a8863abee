-- Demo shop floor on the first running produce order: its plan (cutting, sewing with
-- buttonholes, ironing and packing in three workshops), a week of daily reports that
-- leave it half way (all cut, most sewn, about half packed, agreeing with the goods
-- handed in earlier), a flow card with three of its four blocks signed, a fabric and a
-- garment quality record, and a confirmed cost conversion of the cutting. Bills are
-- numbered and saved as the windows do. Without a running order nothing is added.

do $$
declare
  o record;
  mps integer;
  sec integer;
  proc integer;
  id integer;
  fabric record;
  who constant text := '系统管理员';
  s record;
  p record;
begin
  select a.fID, a.fNO, a.fProductID, a.fQty, a.fSOID, so.fCustomerID, a.fBeginDate into o
    from tProduceOrder a left join tSellOrder so on so.fID = a.fSOID
   where a.fSubmitFlag = 1 and a.fCancelFlag = 0 and a.fBeginFlag = 1 and a.fEndFlag = 0
   order by a.fID limit 1;
  if o.fID is null then
    raise notice 'no running produce order: no demo shop floor';
    return;
  end if;

  -- the plan: workshop, processes with their share of the order done on each day back
  insert into tMPS (fName, fOrderID, fRoleID, fNotes, fDate)
  values (o.fNO || '生产计划', o.fID, (select fID from tDepartment where fCode = '04'), '按销售订单交期排产',
          coalesce(o.fBeginDate, current_date) - 1)
  returning fID into mps;
  for s in select * from (values
      (1, '裁剪', '04-1', 10), (2, '缝制', '04-2', 7), (3, '后整', '04-3', 4)) as v(seq, name, dept, from_)
  loop
    insert into tSection (fMPSID, fName, fSeqNo, fRoleID, fBeginDate, fEndDate)
    values (mps, s.name || '工段', s.seq, (select fID from tDepartment where fCode = s.dept),
            current_date - s.from_, current_date + 3)
    returning fID into sec;
    for p in select * from (values
        (1, '裁剪', '件', array[25, 25, 25, 25]::numeric[], 8),
        (2, '缝制', '件', array[15, 15, 15, 15, 10, 10, 5]::numeric[], 6),
        (3, '锁眼钉扣', '件', array[15, 15, 15, 15, 15]::numeric[], 4),
        (4, '整烫', '件', array[15, 15, 10, 10]::numeric[], 3),
        (5, '包装', '件', array[20, 20, 10]::numeric[], 2)) as v(n, name, unit, shares, startday)
      where (s.seq, v.n) in ((1, 1), (2, 2), (2, 3), (3, 4), (3, 5))
    loop
      insert into tProcess (fSecID, fName, fSeqNo, fProdID, fQty, fUnit, fRoleID, fBeginDate, fEndDate)
      values (sec, p.name, p.n, o.fProductID, o.fQty, p.unit, (select fID from tDepartment where fCode = s.dept),
              current_date - s.from_, current_date + 3)
      returning fID into proc;
      insert into tReport (fDay, fProdID, fProduceID, fProcessID, fQty, fTime, fDate, fUser)
      select current_date - p.startday + d.n::integer - 1, o.fProductID, o.fID, proc, round(o.fQty * d.share / 100),
             8, current_date - p.startday + d.n::integer - 1, '赵立强'
        from unnest(p.shares) with ordinality as d(share, n);
    end loop;
  end loop;
  update tMPS set fState = '1' where fID = mps;
  update tMPS set fState = '2' where fID = mps;

  -- the flow card: fabric, knitting and dyeing signed, finishing still to come
  id := (select innumber from pGetInNumber(25));
  insert into tProduceFlowCard (fID, fNO, fDate, fMaker, fProductID, fProduceID, fSOID, fCustomerID, fQty,
                                faMenFu, faXunHuan, faKeZhong, faSuoShuiLv, faPiBuZhongLiang, faDate, faMaker,
                                fbJiTai, fbZhenShu, fbTongJing, fbPiBuMenFu, fbXunHuan, fbPiBuKeZhong, fbChouZheng,
                                fbDate, fbMaker,
                                fcMenFu, fcXunHuan, fcChengPinKeZhong, fcSuoShuiLv, fcDingPoQiangLi, fcHZSeNaoDu,
                                fcNXSeNaoDuS, fcNXSeNaoDuZ, fcMCSeNaoDuG, fcMCSeNaoDuS, fcHuiXiu, fcDate, fcMaker)
  values (id, (select outnumber from pGetOutNumber(25)), current_date - 9, who, o.fProductID, o.fID, o.fSOID,
          o.fCustomerID, o.fQty,
          '150cm', '2.5cm', '180g/m²', '3%', '25kg', current_date - 9, '马丽',
          '3号机', '28G', '30寸', '152cm', '2.4cm', '182g/m²', '合格', current_date - 8, '赵立强',
          '148cm', '2.5cm', '185g/m²', '2.5%', '420N', '4级', '4级', '3-4级', '4级', '3-4级', 0,
          current_date - 7, '吴海燕');

  -- fabric inspection of three pieces and a garment check of two groups
  id := (select innumber from pGetInNumber(24));
  insert into tQualityBL (fID, fNO, fDate, fMaker, fProductID, fProduceID, fProcessID, fSOID, fCustomerID, fQty,
                          fWeight, fRemarks)
  values (id, (select outnumber from pGetOutNumber(24)), current_date - 8, who, o.fProductID, o.fID, 0, o.fSOID,
          o.fCustomerID, 3, 75, '坯布验布');
  insert into tQualityBLSub (fID, fNO, fLength, fLevel, fWeight, fPDTotal, fTuoBu, fPoDong, fGouSi, fSeHua)
  values (id, 1, 82.5, 'A', 25.1, 0, 0, 0, 0, 0), (id, 2, 80.0, 'A', 24.6, 1, 0, 1, 0, 0),
         (id, 3, 78.4, 'B', 24.9, 3, 1, 0, 1, 1);
  id := (select innumber from pGetInNumber(24));
  insert into tQualityCY (fID, fNO, fDate, fMaker, fProductID, fProduceID, fSOID, fCustomerID, fQty, fRemarks)
  values (id, (select outnumber from pGetOutNumber(24)), current_date - 2, who, o.fProductID, o.fID, o.fSOID,
          o.fCustomerID, 2, '缝制车间巡检');
  insert into tQualityCYSub (fID, fNO, fGroup, fCheckQty, fJiePian, fSiXian, fKanChe, fOther)
  values (id, '1', '缝制一组', 50, 0, 2, 1, 0), (id, '2', '缝制二组', 50, 1, 1, 0, 0);

  -- the cutting: the fabric most in stock among the product's materials cut into pieces
  select b.fID, b.fQty, m.fPrePrice into fabric
    from pBOMPartList(o.fProductID) b
    join tProduct m on m.fID = b.fID
    join tStorageTotal t on t.fProductID = b.fID and t.fStorageID = (select fID from tStorage where fCode = 'S01')
   order by t.fCurQty desc limit 1;
  if fabric.fID is not null then
    id := (select innumber from pGetInNumber(19));
    insert into tCostConvert (fID, fNO, fHandWorkNO, fDate, fMaker, fRemarks, fProduceID, fDOID, fProductID, fQty,
                              fOutDep, fOutDepot, fInDep, fInDepot)
    values (id, (select outnumber from pGetOutNumber(19)), 'ZH' || to_char(current_date - 5, 'MMDD'), current_date - 5,
            who, '裁剪完工', o.fID,
            (select fID from vProduceProcess where fOrderID = o.fID order by fSecID, fID limit 1), o.fProductID, o.fQty,
            (select fID from tDepartment where fCode = '04-1'), (select fID from tStorage where fCode = 'S01'),
            (select fID from tDepartment where fCode = '04-1'), (select fID from tStorage where fCode = 'S03'));
    insert into tCostConvertSubM (fID, fResID, fQty, fPrePrice)
    values (id, fabric.fID, round(fabric.fQty * o.fQty, 2), fabric.fPrePrice);
    insert into tCostConvertSubC (fID, fFee, fSum) values (id, '裁剪工费', round(o.fQty * 1.5, 2));
    insert into tCostConvertSubI (fID, fResID, fQty) values (id, o.fProductID, o.fQty);
    update tCostConvert set fSubmitFlag = 1, fSubmitDate = current_date - 5, fSubmitUser = who where fID = id;
  end if;
end $$;
