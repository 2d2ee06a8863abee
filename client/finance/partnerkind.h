#pragma once

#include <QString>

namespace tessor::client {

// The two sides of the partner accounts: what customers owe the factory, what the
// factory owes its providers. The windows of a pair differ only in these.
enum class PartnerKind { Customer, Provider };

struct PartnerTexts {
    QString partnerTable;  // tCustomer / tProvider
    QString accountTable;  // tAccountC / tAccountP
    QString ledgerTable;   // tCustomerAccountIO / tProviderAccountIO
    QString partnerKey;    // fCustomerID / fProviderID
    QString partnerView;   // vCustomer / vProvider
    int iniType = 0;       // pGetIniPrice's @Type
    QString partner;       // "客户" / "供应商"
    QString paySum;        // "应收款" / "应付款"
    QString remain;        // "可用定金" / "可用订金"
    QString balance;       // "应收余额" / "应付余额"
};

inline const PartnerTexts& partnerTexts(PartnerKind kind) {
    static const PartnerTexts customer{QStringLiteral("tCustomer"), QStringLiteral("tAccountC"),
                                       QStringLiteral("tCustomerAccountIO"), QStringLiteral("fCustomerID"),
                                       QStringLiteral("vCustomer"), 0, QStringLiteral("客户"),
                                       QStringLiteral("应收款"), QStringLiteral("可用定金"), QStringLiteral("应收余额")};
    static const PartnerTexts provider{QStringLiteral("tProvider"), QStringLiteral("tAccountP"),
                                       QStringLiteral("tProviderAccountIO"), QStringLiteral("fProviderID"),
                                       QStringLiteral("vProvider"), 1, QStringLiteral("供应商"),
                                       QStringLiteral("应付款"), QStringLiteral("可用订金"), QStringLiteral("应付余额")};
    return kind == PartnerKind::Customer ? customer : provider;
}

}  // namespace tessor::client
