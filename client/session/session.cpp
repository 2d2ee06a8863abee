/*
 * Keeps the one process-wide Session and turns its rights table into per-window answers. findRight
 * scans session().rights for the first row whose module ID and action name both match. rightsFor
 * makes that row's flag columns into a Rights value, and an administrator gets every right without
 * any lookup. The availability checks only test whether such a row exists. The two password
 * functions send the work to database functions on the account connection.
 */
#include "client/session/session.h"

#include "client/session/tdmclient.h"

namespace tessor::client {

Rights Rights::all() {
    Rights r;
    // Every flag is set, including run, so an administrator's Rights value matches a fully granted
    // row.
    r.run = r.insert = r.edit = r.remove = r.print = r.confirm = r.cancel = r.finish = r.start = true;
    return r;
}

Session& session() {
    // A function-local static: it is built on first use and shared by every caller.
    static Session s;
    return s;
}

namespace {

int findRight(int moduleId, const QString& actionName) {
    const ResultTable& t = session().rights;
    const int m = t.column(QStringLiteral("fModuleID"));
    const int a = t.column(QStringLiteral("fActionName"));
    // A rights table without these columns, for example an empty ResultTable before login, behaves
    // as having no rows.
    if (m < 0 || a < 0) return -1;
    for (int i = 0; i < t.rowCount(); ++i)
        if (t.rows[i][m].toInt() == moduleId && t.rows[i][a].toString() == actionName) return i;
    return -1;
}

}  // namespace

Rights rightsFor(int moduleId, const QString& actionName) {
    if (session().isAdmin) return Rights::all();
    Rights r;
    const int row = findRight(moduleId, actionName);
    if (row < 0) return r;
    const ResultTable& t = session().rights;
    // A missing column or a null value reads as 0, so it grants nothing.
    auto flag = [&](const char* column) { return t.value(row, QLatin1String(column)).toInt() != 0; };
    // The row's own fRun column is not read: finding the row is what grants run.
    r.run = true;
    r.insert = flag("fInsert");
    r.edit = flag("fEdit");
    r.remove = flag("fDelete");
    r.print = flag("fPrint");
    r.confirm = flag("fConfirm");
    r.cancel = flag("fCancel");
    r.finish = flag("fFinish");
    r.start = flag("fStart");
    return r;
}

bool moduleAvailable(int moduleId) {
    const ResultTable& t = session().rights;
    const int m = t.column(QStringLiteral("fModuleID"));
    if (m < 0) return false;
    for (const QVariantList& row : t.rows)
        if (row[m].toInt() == moduleId) return true;
    return false;
}

bool functionAvailable(int moduleId, const QString& actionName) { return findRight(moduleId, actionName) >= 0; }

// The password hash never leaves the database: both act on the user the session is bound to.
bool checkCurrentPassword(const QString& typed) {
    return TdmClient::instance()
        ->account()
        .scalar(QStringLiteral("select fn_user_pwcheck(:typed)"), {{QStringLiteral("typed"), typed}})
        .toBool();
}

void setCurrentPassword(const QString& password) {
    TdmClient::instance()->account().exec(QStringLiteral("select fn_user_setpwd(:pwd)"),
                                          {{QStringLiteral("pwd"), password}});
}

}  // namespace tessor::client
