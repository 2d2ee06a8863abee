#include "client/lookups/lookups.h"

#include <QEvent>
#include <QPointer>
#include <QSqlQuery>
#include <QWidget>

namespace tessor::client {

namespace {

QList<LookupDecl> declare() {
    const QString code = QStringLiteral("fCode");
    QList<LookupDecl> d(int(Lookup::DepartmentNames) + 1);
    d[int(Lookup::Products)] = {
        QStringLiteral("select fID, fCode, fName, fSpec, fColor, fLevel, fUnitsName, fPrePrice, fTypeID, fTypeCode, "
                       "fEnglishName from vProduct"),
        code,
        QStringLiteral("fID"),
        code,
        {{code, QStringLiteral("代码"), 90},
         {QStringLiteral("fName"), QStringLiteral("名称"), 120},
         {QStringLiteral("fColor"), QStringLiteral("颜色"), 60},
         {QStringLiteral("fSpec"), QStringLiteral("规格"), 80}},
        {QStringLiteral("tProduct")}};
    // fFullName falls back to the name: contracts show the full name where one is kept
    const QString partner = QStringLiteral(
        "select fID, fCode, fName, coalesce(fFullName, fName) as fFullName, fAreaCode, fAddress, fTel, fFax, "
        "fRelation from %1");
    const QList<ui::Column> partnerColumns{{code, QStringLiteral("编号"), 70},
                                           {QStringLiteral("fName"), QStringLiteral("名称"), 140}};
    d[int(Lookup::Customers)] = {partner.arg(QStringLiteral("vCustomer")), code, QStringLiteral("fID"), code,
                                 partnerColumns, {QStringLiteral("tCustomer")}};
    d[int(Lookup::Providers)] = {partner.arg(QStringLiteral("vProvider")), code, QStringLiteral("fID"), code,
                                 partnerColumns, {QStringLiteral("tProvider")}};
    // bills keep the person's name
    d[int(Lookup::Sellers)] = {QStringLiteral("select fID, fCode, fName, fStatus from vSeller"),
                               code,
                               QStringLiteral("fName"),
                               QStringLiteral("fName"),
                               {{code, QStringLiteral("编码"), 60}, {QStringLiteral("fName"), QStringLiteral("名称"), 100}},
                               {QStringLiteral("tEmployee"), QStringLiteral("tEType")}};
    const QString tree = QStringLiteral("select fID, fParentID, fCode, fCode || '_' || fName as fName from %1");
    d[int(Lookup::Areas)] = {tree.arg(QStringLiteral("tArea")), code, QStringLiteral("fID"), QStringLiteral("fName"),
                             {}, {QStringLiteral("tArea")}};
    d[int(Lookup::ProductTypes)] = {tree.arg(QStringLiteral("tProductType")), code, QStringLiteral("fID"),
                                    QStringLiteral("fName"), {}, {QStringLiteral("tProductType")}};
    d[int(Lookup::ProviderTypes)] = {QStringLiteral("select fID, fCode, fName, fNotes from tPType"),
                                     code,
                                     QStringLiteral("fID"),
                                     QStringLiteral("fName"),
                                     {{QStringLiteral("fName"), QStringLiteral("名称"), 120},
                                      {code, QStringLiteral("类型编码"), 80}},
                                     {QStringLiteral("tPType")}};
    d[int(Lookup::Units)] = {QStringLiteral("select fID, fName from tUnits"),
                             QStringLiteral("fName"),
                             QStringLiteral("fName"),
                             QStringLiteral("fName"),
                             {{QStringLiteral("fName"), QStringLiteral("单位名称"), 100}},
                             {QStringLiteral("tUnits")}};
    const QList<ui::Column> nameCode{{QStringLiteral("fName"), QStringLiteral("名称"), 100},
                                     {code, QStringLiteral("编码"), 60}};
    d[int(Lookup::Storages)] = {QStringLiteral("select fID, fCode, fName from tStorage"), code, QStringLiteral("fID"),
                                QStringLiteral("fName"), nameCode, {QStringLiteral("tStorage")}};
    d[int(Lookup::Departments)] = {QStringLiteral("select fID, fCode, fName from tDepartment"), code,
                                   QStringLiteral("fID"), QStringLiteral("fName"), nameCode,
                                   {QStringLiteral("tDepartment")}};
    d[int(Lookup::DepartmentNames)] = {QStringLiteral("select fID, fCode || '_' || fName as fName from tDepartment"),
                                       QStringLiteral("fName"),
                                       QStringLiteral("fID"),
                                       QStringLiteral("fName"),
                                       {{QStringLiteral("fName"), QStringLiteral("名称"), 160}},
                                       {QStringLiteral("tDepartment")}};
    return d;
}

class ActivateWatch : public QObject {
public:
    ActivateWatch(QWidget* window, const QList<LookupList*>& lists) : QObject(window) {
        for (LookupList* l : lists) lists_.append(l);
        window->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::WindowActivate) {
            QList<LookupList*> live;
            for (const QPointer<LookupList>& l : lists_)
                if (l && l->isActive()) live.append(l);
            try {
                LookupList::refreshAll(live);
            } catch (const DbError&) {
                // a lost connection is told by whatever the user does next
            }
        }
        return false;
    }

private:
    QList<QPointer<LookupList>> lists_;
};

}  // namespace

const LookupDecl& lookupDecl(Lookup name) {
    static const QList<LookupDecl> decls = declare();
    return decls[int(name)];
}

LookupList::LookupList(Lookup name, Connection* connection, QObject* parent)
    : RecordSet(connection, parent), name_(name) {
    setSql(decl().sql());
    // the counters go before the rows: a change between the two is read again later
    beforeOpen = [this](RecordSet&) {
        versions_.clear();
        if (given_)
            versions_ = *given_;
        else
            readVersions(this->connection(), &versions_);
    };
}

ui::LookupSpec LookupList::spec() {
    ui::LookupSpec s;
    s.list = this;
    s.listKey = decl().key;
    s.displayField = decl().display;
    s.columns = decl().columns;
    return s;
}

bool LookupList::readVersions(Connection* connection, Versions* out) {
    if (!connection) return false;
    try {
        QSqlQuery q = connection->exec(QStringLiteral("select fTable, fVersion from tTableVersion"));
        while (q.next()) out->insert(q.value(0).toString().toLower(), q.value(1).toLongLong());
        return true;
    } catch (const DbError&) {
        // a book without the counters: lists are read again only for keys they lack
        return false;
    }
}

bool LookupList::stale(const Versions& now) const {
    for (const QString& t : decl().tables) {
        const QString table = t.toLower();
        if (now.value(table, -1) != versions_.value(table, -1)) return true;
    }
    return false;
}

bool LookupList::refreshWith(const Versions* now) {
    if (isActive() && (now->isEmpty() || !stale(*now))) return false;
    given_ = now->isEmpty() ? nullptr : now;
    try {
        if (isActive())
            requery(true);
        else
            open();
    } catch (...) {
        given_ = nullptr;
        throw;
    }
    given_ = nullptr;
    return true;
}

bool LookupList::refresh() {
    Versions now;
    readVersions(connection(), &now);
    return refreshWith(&now);
}

void LookupList::refreshAll(const QList<LookupList*>& lists) {
    if (lists.isEmpty()) return;
    Versions now;
    readVersions(lists.first()->connection(), &now);
    for (LookupList* l : lists) l->refreshWith(&now);
}

bool LookupList::ensureKey(const QVariant& key) {
    if (key.isNull() || !key.isValid()) return true;
    auto present = [&] { return isActive() && !lookup(decl().key, {key}, decl().key).isNull(); };
    if (present()) return true;
    // counters that did not move, or none to read: read it once more all the same
    if (!refresh()) requery(true);
    return present();
}

void LookupList::refreshOnActivate(QWidget* window, const QList<LookupList*>& lists) {
    new ActivateWatch(window, lists);
}

}  // namespace tessor::client
