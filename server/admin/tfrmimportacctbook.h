#pragma once

#include "server/admin/tfrmserverbase.h"

class QLineEdit;
class QPushButton;

namespace tessor::server {

class AccountBookPanel;
class TdmServer;

// "引入帐套": restores an account-book backup file into a new database. The backup
// is one file, so there is no log file to give.
class TfrmImportAcctBook : public TfrmServerBase {
    Q_OBJECT
public:
    TfrmImportAcctBook(TdmServer& dm, const QString& importer, QWidget* parent = nullptr);

    static QString fileFilter();

    AccountBookPanel* panel;
    QLineEdit *edFile, *edName, *edDatabase, *edCompany, *edImporter;
    QPushButton *btFile, *btImport, *btExit;

public Q_SLOTS:
    void chooseFile();
    void importBook();

private:
    TdmServer& dm_;
};

// "备份帐套": writes the chosen account book to a file that "引入帐套" reads back.
class TfrmBackupAcctBook : public TfrmServerBase {
    Q_OBJECT
public:
    explicit TfrmBackupAcctBook(TdmServer& dm, QWidget* parent = nullptr);

    AccountBookPanel* panel;
    QPushButton *btBackup, *btExit;

public Q_SLOTS:
    void backupCurrent();

private:
    TdmServer& dm_;
};

}  // namespace tessor::server
