#pragma once

#include "server/admin/tfrmserverbase.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace tessor::server {

class TdmServer;

// "创建帐套": a two-step wizard. The folder chosen is where the book's backups go
// by default; creating writes nothing there.
class TfrmCreateAcctBook : public TfrmServerBase {
    Q_OBJECT
public:
    explicit TfrmCreateAcctBook(TdmServer& dm, QWidget* parent = nullptr);

    QStackedWidget* pages;
    QComboBox* cbExisting;
    QLineEdit *edName, *edFolder, *edDatabase;
    QPushButton* btFolder;
    QLineEdit *edCompany, *edCurrency, *edAdmin, *edPassword;
    QPushButton *btHelp, *btAbandon, *btBack, *btNext, *btFinish;

public Q_SLOTS:
    void next();
    void back();
    void finish();
    void chooseFolder();

private:
    bool checkStepOne();
    QString folder() const;

    TdmServer& dm_;
};

}  // namespace tessor::server
