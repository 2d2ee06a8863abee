#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tessor::client {

class ColumnCombo;
class TdmClient;

// The login dialog: account book, user, password, server address. Created once and
// kept, so a second login finds the previous choices in place. OK fills the session
// values, loads the user's rights and tells the server which account book is in use.
class TfrmLogin : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLogin(TdmClient& dm, QWidget* parent = nullptr);

    QComboBox* accountCombo() const { return accountCombo_; }
    ColumnCombo* userCombo() const { return userCombo_; }
    QLineEdit* passwordEdit() const { return password_; }
    QLineEdit* serverEdit() const { return server_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }

    // After a logout: the lists are read again; the account book and user shown stay
    // shown while they still exist.
    void requery();
    // OK (the button, or Enter in the password or server address edit).
    void tryLogin();
    // Picks an account book by its row in the account-book list (as choosing it does).
    void pickAccountBook(int index);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onSystemLink(bool ok);
    void fillAccountBooks(int keepId);
    void fillUsers(const QString& keepCode);
    void pickOnlyBook();
    void setUserComboEnabled(bool on);
    int shownAccountId() const;
    int shownUserId() const;

    TdmClient& dm_;
    QLabel* title_;
    QComboBox* accountCombo_;
    ColumnCombo* userCombo_;
    QLineEdit* password_;
    QLineEdit* server_;
    QPushButton* ok_;
    QPushButton* cancel_;
    bool filling_ = false;
    int openBookId_ = 0;  // the account book the account connection is open on
    QString serverOnEntry_;
};

}  // namespace tessor::client
