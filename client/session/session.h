#pragma once

#include <QString>

#include "database/proccall.h"

namespace tessor::client {

// The rights a window holds, by the lookup rule: an administrator holds every right;
// otherwise the first rights row of (module ID, action name) decides, and no row means
// no right. `run` is true when such a row exists (or for an administrator).
struct Rights {
    bool run = false;
    bool insert = false;
    bool edit = false;
    bool remove = false;  // fDelete
    bool print = false;
    bool confirm = false;
    bool cancel = false;  // void / counteract
    bool finish = false;
    bool start = false;

    static Rights all();
    bool operator==(const Rights&) const = default;
};

// The process-wide session values, set by the login and read by every window.
struct Session {
    int userId = 0;
    QString userCode;
    QString userName;  // trimmed: the maker, confirmer, … written into bills
    bool isAdmin = false;
    int accountId = 0;
    QString accountName;      // trimmed
    QString accountDatabase;  // the account book's database
    bool accountInEffect = false;
    // Rows of pGetRight for the user (columns fFunctionID, fModuleID, fActionName,
    // fRun … fStart). Not reloaded for an administrator, who needs none.
    ResultTable rights;

    bool loggedIn() const { return userId != 0; }
};

Session& session();

Rights rightsFor(int moduleId, const QString& actionName);
// Availability ignores the Boolean columns: any row of the module (or of the pair) counts.
bool moduleAvailable(int moduleId);
bool functionAvailable(int moduleId, const QString& actionName);

// The password of the logged-in user is never kept: these ask the account database.
// True when `typed` is the current user's password (ASCII letters in any case).
bool checkCurrentPassword(const QString& typed);  // throws DbError
// Stores the hash of `password` as the current user's password.
void setCurrentPassword(const QString& password);  // throws DbError

}  // namespace tessor::client
