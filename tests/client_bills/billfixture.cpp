/*
 * Fills a test database with the rows the bill tests use and builds sell orders in chosen states.
 * seed inserts units, a product type, three products, two customers, a department with a seller
 * employee, company details and a submitted contract with two lines, and returns the new ids in a
 * BillData. makeOrder takes that BillData and inserts one sell order per call, with lines for its
 * first two products, then sets its flags from the OrderState. orderNo and countOf read single
 * values back by id.
 */
#include "tests/client_bills/billfixture.h"

namespace tessor::test {

BillData BillData::seed(Connection& c) {
    BillData d;
    c.exec("insert into tUnits (fName) values ('件'), ('条')");
    const int type = c.scalar("insert into tProductType (fCode, fName) values ('01', '服装') returning fID").toInt();
    // Each call inserts one product under the type created above and returns its new fID through
    // the returning clause; the byte literals are read as UTF-8.
    auto product = [&](const char* code, const char* name, const char* color, const char* desc) {
        return c.scalar("insert into tProduct (fCode, fName, fTypeID, fUnitsName, fColor, fSpec) "
                        "values (:c, :n, :t, '件', :co, :s) returning fID",
                        {{"c", QString::fromUtf8(code)}, {"n", QString::fromUtf8(name)}, {"t", type},
                         {"co", QString::fromUtf8(color)}, {"s", QString::fromUtf8(desc)}})
            .toInt();
    };
    d.product1 = product("1001", "男式衬衫", "白", "L");
    d.product2 = product("1002", "女式长裙", "红", "M");
    d.product3 = product("2001", "休闲长裤", "藏青", "32");
    d.customer = c.scalar("insert into tCustomer (fCode, fName, fFullName, fTel, fFax, fAddress, fRelation) "
                          "values ('C001', '华美服饰', '上海华美服饰有限公司', '021-63250001', '021-63250002', "
                          "'上海市南京路1号', '王经理') returning fID")
                     .toInt();
    d.customer2 = c.scalar("insert into tCustomer (fCode, fName, fTel, fRelation) "
                           "values ('C002', '锦程商贸', '0512-1234', '李小姐') returning fID")
                      .toInt();
    const int dept = c.scalar("insert into tDepartment (fCode, fName) values ('02', '销售部') returning fID").toInt();
    d.seller = QStringLiteral("张销售");
    // The employee's type is taken from tEType where fFlag = 1, so that row must exist before seed
    // runs.
    c.exec("insert into tEmployee (fCode, fName, fDeptID, fTypeID, fSex) "
           "values ('E01', :n, :d, (select fID from tEType where fFlag = 1), '男')",
           {{"n", d.seller}, {"d", dept}});
    c.exec("update tCompanyInfo set fCompanyName = '锦绣服装有限公司', fAddress = '苏州市工业园区星湖街88号', "
           "fTel = '0512-65230001'");

    // The contract's id and number come from two separate calls with 7, and the number is trimmed
    // of padding.
    d.contract = c.scalar("select innumber from pGetInNumber(7)").toInt();
    d.contractNo = c.scalar("select outnumber from pGetOutNumber(7)").toString().trimmed();
    c.exec("insert into tContract (fID, fNO, fCustomerID, fDeliveryDate, fMaker, fEarnest, fBalanceMethod, "
           "fDeliveryMethod, fQYAdress) values (:id, :no, :cu, current_date + 45, '系统管理员', 30, '月结30天', "
           "'签约后45天内交货', '本公司会议室')",
           {{"id", d.contract}, {"no", d.contractNo}, {"cu", d.customer}});
    // Both lines share the contract id: 600 at 48 and 400 at 65.5.
    c.exec("insert into tContractSub (fID, fResID, fQty, fUnitPrice) values (:id, :p, 600, 48), (:id, :q, 400, 65.5)",
           {{"id", d.contract}, {"p", d.product1}, {"q", d.product2}});
    c.exec("update tContract set fSubmitFlag = 1, fSubmitDate = current_date, fSubmitUser = '系统管理员' where fID = :id",
           {{"id", d.contract}});
    return d;
}

// The id comes from pGetInNumber(1) here, and the order number from pGetOutNumber(1) inside the
// insert.
int makeOrder(Connection& c, const BillData& d, OrderState state, const QString& maker, const QString& contractNo) {
    const int id = c.scalar("select innumber from pGetInNumber(1)").toInt();
    c.exec("insert into tSellOrder (fID, fNO, fCustomerID, fShipDate, fMaker, fContractNO) "
           "values (:id, (select outnumber from pGetOutNumber(1)), :cu, current_date + 30, :m, :ct)",
           {{"id", id}, {"cu", d.customer}, {"m", maker},
            {"ct", contractNo.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(contractNo)}});
    c.exec("insert into tSellOrderSub (fID, fResID, fQty, fUnitPrice) values (:id, :p, 10, 5.5), (:id, :q, 3, 2)",
           {{"id", id}, {"p", d.product1}, {"q", d.product2}});
    // Every state but Unconfirmed is submitted first, so a Voided or Finished order also carries
    // the submit flag.
    if (state != OrderState::Unconfirmed)
        c.exec("update tSellOrder set fSubmitFlag = 1, fSubmitDate = current_date, fSubmitUser = '审核人' where fID = :id",
               {{"id", id}});
    if (state == OrderState::Voided)
        c.exec("update tSellOrder set fCancelFlag = 1, fCancelDate = current_date, fCancelUser = '作废人' where fID = :id",
               {{"id", id}});
    if (state == OrderState::Finished)
        c.exec("update tSellOrder set fFinishFlag = 1, fFinishDate = current_date, fFinishUser = '结单人' where fID = :id",
               {{"id", id}});
    return id;
}

QString orderNo(Connection& c, int id) {
    return c.scalar("select fNO from tSellOrder where fID = :id", {{"id", id}}).toString();
}

// Runs any scalar query that binds :id and returns its value as an int.
int countOf(Connection& c, const QString& sql, int id) { return c.scalar(sql, {{"id", id}}).toInt(); }

}  // namespace tessor::test
