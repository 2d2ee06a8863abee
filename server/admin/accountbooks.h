#pragma once

#include <QString>

class QWidget;

namespace tessor {
class Connection;
}

namespace tessor::server {

class TdmServer;
class PgTool;

struct NewAccountBook {
    QString name;
    QString folder;  // where the book's backups go by default
    QString database;
    QString company;
    QString currency;
    QString admin;     // name of the book's administrator user
    QString password;  // stored hashed in the book only
};

struct ImportedAccountBook {
    QString file;  // a backup written by backup()
    QString name;
    QString database;
    QString company;
    QString importer;
};

// Creating, importing, backing up and deleting account books. The system database's
// functions check names and keep tAccount; this class does what cannot run in a
// function (CREATE/DROP DATABASE, pg_dump, pg_restore) and leaves nothing half made:
// a database it made for a create or import that then fails is dropped again.
// Every failure is a DbError whose message() the dialogs show.
class AccountBooks {
public:
    explicit AccountBooks(TdmServer& dm);

    // A plain identifier, not a system database: the name folded to lower case.
    QString checkDatabaseName(const QString& name);
    bool nameTaken(const QString& name);
    bool databaseExists(const QString& database);  // spIsExistsDbName

    // The new book is brought to the program's schema version should the template lag.
    int create(const NewAccountBook& book, QWidget* progressParent = nullptr);
    // A restored book made by an earlier version of the program is upgraded before it is
    // recorded; one newer than the program, or one whose upgrade fails, is not recorded.
    int importFile(const ImportedAccountBook& book, QWidget* progressParent = nullptr);
    // Brings every book of tAccount to the program's schema version, each after a backup
    // of it in its backup folder (backupFolder()). Returns a text for each book that is
    // newer than the program or could not be backed up or upgraded; such a book keeps
    // its version. A book whose database cannot be reached is left to the clients.
    QStringList upgradeAll(QWidget* progressParent = nullptr);
    void backup(int accountId, const QString& file, QWidget* progressParent = nullptr);
    // Where a book's backups go by default: its stored folder when that exists, else the
    // "backups" folder in the server's data folder, made when missing.
    static QString backupFolder(const QString& bookFolder);
    // Refused while a client has the book open. The tAccount row is deleted in a
    // transaction that commits only after the database is dropped, so a failure
    // leaves both in place.
    void remove(int accountId);
    // Takes the book off the list and leaves its database as it is; refused while a
    // client has the book open.
    void detach(int accountId);
    // The request of a client's emergency window: a ticket the system database issued
    // to an administrator who may delete books, good once and for five minutes. The
    // book is detached, or removed when the ticket says so.
    void redeemEmergencyTicket(const QString& ticket);

    // Messages of the failures the dialogs name.
    static QString badBackupText();
    static QString inUseText(const QString& name);

private:
    struct Row {
        int id = 0;
        QString name;
        QString database;
    };
    Row row(int accountId);
    PgTool tool();
    // `owner`: the role that owns the new database (empty: the server's own login).
    void createDatabase(const QString& database, const QString& templ, const QString& owner = {});
    // Refuses a restored database that is no account book of a version the program
    // knows, or whose schema, once upgraded, is not the template's. Throws DbError.
    void checkRestoredBook(Connection& book);
    // Gives the restored book to the server's own login: ownership, no settings of its
    // own, the client's privileges.
    void takeOver(const QString& database, const QString& restorer);
    void dropDatabase(Connection& connection, const QString& database);
    void dropQuietly(const QString& database);
    void setUpBook(const QString& database, const NewAccountBook& book);

    TdmServer& dm_;
};

}  // namespace tessor::server
