// Sales analyses over one year of 1,000,000 confirmed delivery lines (100,000
// deliveries of 10 lines, 500 customers, 2,000 products) and 50,000 return lines:
// products summed for all customers and customers summed for all products, each as the
// window calls it (goal <= 500 ms), and both for one partner.
//   bench_analyses [rounds]
#include <QCoreApplication>
#include <QDateTime>

#include <cstdio>

#include "bench/benchutil.h"
#include "database/connection.h"
#include "database/proccall.h"
#include "tests/support/testdb.h"

using namespace tessor;
using bench::exec;
using bench::median;
using bench::timeMs;

namespace {

// Confirmed bills written set-based as the owner with the bills' triggers off: the
// analyses read the bills alone, not what their postings made.
void makeBook(Connection& c) {
    // The steps run in array order, and later steps read rows made by earlier ones: the product
    // type, the storage, and the customer and product row numbers. There are 100,000 deliveries
    // with explicit fID 1..100,000, which the sub lines use as their fID. Customers are taken by g
    // % 500, so each customer has 200 deliveries, dated 2026-01-01 + g % 365, all within 2026.
    // Each delivery has 10 lines with product (b*10+l) % 2000, quantity 1..9 and price 5..44,
    // giving 1,000,000 lines. There are 10,000 returns of 5 lines each, with quantity 1, giving
    // 50,000 lines.
    const char* const steps[] = {
        "set statement_timeout = 0",
        "insert into tUnits (fName) values ('件')",
        "insert into tProductType (fCode, fName) values ('01', '成衣')",
        "alter table tProduct disable trigger user",
        "insert into tProduct (fCode, fName, fTypeID, fUnitsName, fPrePrice) "
        "select 'P' || lpad(g::text, 5, '0'), '产品' || g, t.fID, '件', 10 from tProductType t, generate_series(1, 2000) g",
        "alter table tProduct enable trigger user",
        "insert into tStorage (fCode, fName) values ('S1', '成品仓')",
        "alter table tCustomer disable trigger user",
        "insert into tCustomer (fCode, fName) select 'C' || lpad(g::text, 4, '0'), '客户' || g from generate_series(1, 500) g",
        "alter table tCustomer enable trigger user",
        "alter table tSellOut disable trigger user",
        "alter table tSellOutSub disable trigger user",
        "alter table tSellBack disable trigger user",
        "alter table tSellBackSub disable trigger user",
        "insert into tSellOut (fID, fNO, fCustomerID, fOutDepot, fOutType, fDate, fSubmitFlag, fSubmitUser, fMaker) "
        "select g, 'XC' || g, c.fID, s.fID, '1', date '2026-01-01' + (g % 365), 1, '审核', '制单' "
        "from generate_series(1, 100000) g "
        "join (select fID, row_number() over (order by fID) - 1 n from tCustomer) c on c.n = g % 500 "
        "cross join (select fID from tStorage) s",
        "insert into tSellOutSub (fID, fResID, fQty, fUnitPrice) "
        "select b, p.fID, 1 + (b + l) % 9, 5 + (b * 7 + l) % 40 "
        "from generate_series(1, 100000) b cross join generate_series(0, 9) l "
        "join (select fID, row_number() over (order by fID) - 1 n from tProduct) p on p.n = (b * 10 + l) % 2000",
        "insert into tSellBack (fID, fNO, fCustomerID, fInDepot, fInType, fDate, fSubmitFlag, fSubmitUser, fMaker) "
        "select g, 'XT' || g, c.fID, s.fID, '1', date '2026-01-01' + (g % 365), 1, '审核', '制单' "
        "from generate_series(1, 10000) g "
        "join (select fID, row_number() over (order by fID) - 1 n from tCustomer) c on c.n = g % 500 "
        "cross join (select fID from tStorage) s",
        "insert into tSellBackSub (fID, fResID, fQty, fUnitPrice) "
        "select b, p.fID, 1, 5 + b % 40 from generate_series(1, 10000) b cross join generate_series(0, 4) l "
        "join (select fID, row_number() over (order by fID) - 1 n from tProduct) p on p.n = (b * 5 + l) % 2000",
        "alter table tSellOut enable trigger user",
        "alter table tSellOutSub enable trigger user",
        "alter table tSellBack enable trigger user",
        "alter table tSellBackSub enable trigger user",
        "vacuum analyze tSellOut",
        "vacuum analyze tSellOutSub",
        "vacuum analyze tSellBack",
        "vacuum analyze tSellBackSub",
        "analyze tProduct",
        "analyze tCustomer",
    };
    // Each step goes through bench::exec in order, so the triggers are switched back on before the
    // vacuum and analyze steps run.
    for (const char* s : steps) exec(c, QString::fromUtf8(s));
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int rounds = argc > 1 ? atoi(argv[1]) : 7;

    // The database is kept for the whole run; the single connection taken from it both writes the
    // book and runs every case.
    test::TestDatabase db(test::TestDatabase::Account);
    Connection& c = db.connection();
    std::printf("book of %d delivery lines made in %.0f ms\n", 1000000, timeMs([&] { makeBook(c); }));
    // The fixed offsets pick the 18th customer and the 118th product in id order, so the
    // one-partner cases read the same partner on every run.
    const int customer = c.scalar(QStringLiteral("select fID from tCustomer order by fID offset 17 limit 1")).toInt();
    const int product = c.scalar(QStringLiteral("select fID from tProduct order by fID offset 117 limit 1")).toInt();

    // Describes one timed call: its label, the procedure, the name of its partner parameter, the
    // value passed there, and a goal text that is appended inside the printed parenthesis.
    struct Case {
        const char* what;
        const char* procedure;
        const char* partnerParam;
        int partner;
        const char* goal;
    };
    // The two "all" cases pass 0 as the partner, as their labels show. The last three cases pass
    // the chosen customer or product and have no goal.
    const Case cases[] = {
        {"products summed for all customers (pSellProductSumByCust 0)", "pSellProductSumByCust", "@CustomerID", 0,
         "; goal <= 500 ms"},
        {"customers summed for all products (PSellCustSumByProd 0)", "PSellCustSumByProd", "@ResID", 0,
         "; goal <= 500 ms"},
        {"products of one customer", "pSellProductSumByCust", "@CustomerID", customer, ""},
        {"customers of one product", "PSellCustSumByProd", "@ResID", product, ""},
        {"one customer's detail", "pSellProdIOByCust", "@CustomerID", customer, ""},
    };
    for (const Case& k : cases) {
        std::vector<double> t;
        int rows = 0;
        double total = 0;
        for (int r = 0; r < rounds; ++r) {
            t.push_back(timeMs([&] {
                // The ProcCall is built inside the timed lambda, so preparing and binding the
                // parameters count toward each round.
                ProcCall p(c, QString::fromLatin1(k.procedure));
                p.param(QStringLiteral("@RETURN_VALUE"), QMetaType::Int, ProcCall::ReturnValue)
                    .param(QString::fromLatin1(k.partnerParam), QMetaType::Int, ProcCall::In, k.partner)
                    .param(QStringLiteral("@BeginDate"), QMetaType::QDateTime, ProcCall::In,
                           QDateTime(QDate(2026, 1, 1), QTime(0, 0)))
                    .param(QStringLiteral("@EndDate"), QMetaType::QDateTime, ProcCall::In,
                           QDateTime(QDate(2026, 12, 31), QTime(0, 0)));
                p.exec();
                rows = p.result().rowCount();
                // The total is reset each round, so the printed figure is one run's sum and not an
                // accumulation over all rounds.
                total = 0;
                // Picks whichever of Total or fTotal the procedure's result has, by testing
                // column() >= 0, so one loop can sum the output of every procedure.
                const QString col = p.result().column(QStringLiteral("Total")) >= 0 ? QStringLiteral("Total")
                                                                                     : QStringLiteral("fTotal");
                for (int i = 0; i < rows; ++i) total += p.result().value(i, col).toDouble();
            }));
        }
        std::printf("%s, one year: %d rows, total %.2f: %.1f ms (median of %d%s)\n", k.what, rows, total, median(t),
                    rounds, k.goal);
    }
    return 0;
}
