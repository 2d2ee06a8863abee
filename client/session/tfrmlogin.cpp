/*
 * The login dialog, where the user picks an account book, a user and a password. The book list
 * comes from dm_. Picking a book opens its database and fills the user list, and systemLinkChanged
 * refills everything after a new connect reply. tryLogin checks the password, loads rights, tells
 * the server, fills session() and accepts. openBookId_ records which book is really open, so a
 * login is refused when the shown book differs. filling_ stops the book-list handler from opening
 * books while the list is being rebuilt.
 */
#include "client/session/tfrmlogin.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "client/session/columncombo.h"
#include "client/session/session.h"
#include "client/session/tdmclient.h"
#include "client/shell/tfrmloading.h"
#include "database/upgrade.h"
#include "protocol/messages.h"
#include "protocol/product.h"
#include "widgets/enterfocus.h"
#include "widgets/msgbox.h"
#include "widgets/splash.h"

namespace tessor::client {

TfrmLogin::TfrmLogin(TdmClient& dm, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      dm_(dm) {
    setWindowTitle(QStringLiteral("用户登录"));
    setObjectName(QStringLiteral("TfrmLogin"));

    title_ = new QLabel(productTitle(), this);
    QFont f = title_->font();
    f.setPointSizeF(f.pointSizeF() * 1.4);
    f.setBold(true);
    title_->setFont(f);
    title_->setAlignment(Qt::AlignCenter);
    auto* picture = new QLabel(this);
    picture->setPixmap(productPicture(QSize(360, 110)));
    picture->setAlignment(Qt::AlignCenter);

    accountCombo_ = new QComboBox(this);
    accountCombo_->setObjectName(QStringLiteral("cbAccount"));
    userCombo_ = new ColumnCombo(this);
    userCombo_->setObjectName(QStringLiteral("cbUser"));
    userCombo_->setColumns({QStringLiteral("代码"), QStringLiteral("名称")}, {8, 10});
    password_ = new QLineEdit(this);
    password_->setObjectName(QStringLiteral("edPassword"));
    password_->setEchoMode(QLineEdit::Password);
    password_->setProperty(kKeepEnter, true);
    server_ = new QLineEdit(dm.settings().serverAddress, this);
    server_->setObjectName(QStringLiteral("edServer"));
    server_->setProperty(kKeepEnter, true);
    ok_ = new QPushButton(QStringLiteral("确定[&O]"), this);
    cancel_ = new QPushButton(QStringLiteral("取消[&C]"), this);
    for (QPushButton* b : {ok_, cancel_}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->addRow(QStringLiteral("帐套名:"), accountCombo_);
    form->addRow(QStringLiteral("用户名:"), userCombo_);
    form->addRow(QStringLiteral("密　码:"), password_);
    form->addRow(QStringLiteral("服务器:"), server_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title_);
    layout->addWidget(picture);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    installEnterMovesFocus(this);
    // Watches focus on the server field so that a changed address produces a notice.
    server_->installEventFilter(this);

    // A programmatic refill sets the index too; filling_ keeps it from opening a book.
    connect(accountCombo_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!filling_ && index >= 0) pickAccountBook(index);
    });
    connect(userCombo_, &ColumnCombo::enterPressed, password_, [this] { password_->setFocus(Qt::TabFocusReason); });
    connect(password_, &QLineEdit::returnPressed, this, &TfrmLogin::tryLogin);
    connect(server_, &QLineEdit::returnPressed, this, &TfrmLogin::tryLogin);
    connect(server_, &QLineEdit::textEdited, this, [this](const QString& text) { dm_.settings().saveServerAddress(text); });
    connect(ok_, &QPushButton::clicked, this, &TfrmLogin::tryLogin);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(&dm_, &TdmClient::systemLinkChanged, this, &TfrmLogin::onSystemLink);

    // No book is selected at first; the list may still be empty if no connect reply has arrived
    // yet.
    fillAccountBooks(0);
    setUserComboEnabled(false);
    password_->setEnabled(false);
    ok_->setEnabled(false);
    pickOnlyBook();
    centreOnScreen(this);
}

void TfrmLogin::showEvent(QShowEvent* event) {
    // Before showing, the password is cleared and the book list is enabled only while the list is
    // open.
    closeSplash();
    password_->clear();
    accountCombo_->setEnabled(dm_.accountBooksOpen());
    QDialog::showEvent(event);
    centreOnScreen(this);
}

bool TfrmLogin::eventFilter(QObject* watched, QEvent* event) {
    if (watched == server_) {
        if (event->type() == QEvent::FocusIn) {
            serverOnEntry_ = server_->text();
        } else if (event->type() == QEvent::FocusOut && server_->text() != serverOnEntry_) {
            serverOnEntry_ = server_->text();
            msg::information(this, QStringLiteral("请修改了IP请关掉现重新启动才有效!!"));
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmLogin::onSystemLink(bool ok) {
    // a new connection string: the account connection stays closed until a book is picked
    openBookId_ = 0;
    fillAccountBooks(0);
    userCombo_->clearRows();
    setUserComboEnabled(false);
    accountCombo_->setEnabled(ok && dm_.accountBooksOpen());
    if (ok) pickOnlyBook();
}

void TfrmLogin::pickOnlyBook() {
    // with a single account book there is nothing to choose: its users are listed at once
    if (accountCombo_->count() == 1 && accountCombo_->currentIndex() < 0) accountCombo_->setCurrentIndex(0);
}

void TfrmLogin::fillAccountBooks(int keepId) {
    filling_ = true;
    accountCombo_->clear();
    const ResultTable& books = dm_.accountBooks();
    for (int i = 0; i < books.rowCount(); ++i)
        accountCombo_->addItem(books.value(i, QStringLiteral("aName")).toString(), books.value(i, QStringLiteral("aId")));
    // A keepId of 0, or an ID no longer in the list, leaves no book selected.
    accountCombo_->setCurrentIndex(keepId ? accountCombo_->findData(keepId) : -1);
    filling_ = false;
}

void TfrmLogin::fillUsers(const QString& keepCode) {
    userCombo_->clearRows();
    const ResultTable& users = dm_.users();
    for (int i = 0; i < users.rowCount(); ++i)
        userCombo_->addRow({users.value(i, QStringLiteral("fCode")).toString(),
                            protocol::trimmed(users.value(i, QStringLiteral("fName")).toString())},
                           users.value(i, QStringLiteral("fID")));
    // The earlier user is restored by the text the list showed; an empty code or no match leaves
    // no user chosen.
    userCombo_->setCurrentIndex(keepCode.isEmpty() ? -1 : userCombo_->findText(keepCode));
}

void TfrmLogin::setUserComboEnabled(bool on) { userCombo_->setEnabled(on); }

int TfrmLogin::shownAccountId() const {
    // 0 stands for no book shown; IDs are compared with it in requery and tryLogin.
    return accountCombo_->currentIndex() >= 0 ? accountCombo_->currentData().toInt() : 0;
}

int TfrmLogin::shownUserId() const {
    return userCombo_->currentIndex() >= 0 ? userCombo_->keyAt(userCombo_->currentIndex()).toInt() : 0;
}

void TfrmLogin::pickAccountBook(int index) {
    // The book is closed and openBookId_ reset before opening, so any failure below leaves nothing
    // open and login refused.
    dm_.closeAccountBook();
    openBookId_ = 0;
    userCombo_->clearRows();
    const int row = dm_.accountBookRow(accountCombo_->itemData(index).toInt());
    try {
        if (row < 0) throw DbError(QStringLiteral("帐套不存在"));
        dm_.openAccountBook(dm_.accountBooks().value(row, QStringLiteral("aDataBaseName")).toString());
    } catch (const upgrade::VersionError& e) {
        msg::error(this, e.message());  // the book is there, only of another version
        setUserComboEnabled(false);
        return;
    } catch (const DbError& e) {
        msg::error(this, QStringLiteral("打开帐套失败！请确定当前帐套数据库是否存在！") + QStringLiteral("\n\r") + e.message());
        setUserComboEnabled(false);
        return;
    }
    // Recorded only after the book opened, so tryLogin can tell that this is the book the user
    // list belongs to.
    openBookId_ = accountCombo_->itemData(index).toInt();
    fillUsers(QString());  // another book's users: nobody is chosen yet
    setUserComboEnabled(dm_.usersOpen());
    password_->setEnabled(userCombo_->isEnabled());
    ok_->setEnabled(userCombo_->isEnabled());
}

void TfrmLogin::requery() {
    // The shown book and user are captured before the refills change them.
    const int book = shownAccountId();
    const QString user = userCombo_->currentText();
    try {
        // A failure is reported, but the refill goes on with whatever list dm_ still holds.
        dm_.reloadAccountBooks();
    } catch (const DbError& e) {
        msg::error(this, QStringLiteral("程序中止：连接系统管理数据库失败！") + QStringLiteral("\n\r") + e.message());
    }
    fillAccountBooks(book);
    // Example: if book 3 is both shown and open, only its users are reloaded. If book 3 has left
    // the list, the shown ID falls to 0 and the single-book rule may pick again.
    if (shownAccountId() != book || openBookId_ != book) {
        // the account book shown is gone or not the one open: the user picks again
        dm_.closeAccountBook();
        openBookId_ = 0;
        userCombo_->clearRows();
        setUserComboEnabled(false);
        if (shownAccountId())
            pickAccountBook(accountCombo_->currentIndex());
        else
            pickOnlyBook();
        return;
    }
    try {
        dm_.reloadUsers();
    } catch (const DbError& e) {
        msg::error(this, QStringLiteral("打开帐套失败！请确定当前帐套数据库是否存在！") + QStringLiteral("\n\r") + e.message());
        setUserComboEnabled(false);
        return;
    }
    fillUsers(user);
}

void TfrmLogin::tryLogin() {
    // An empty user text, or a list disabled because no book opened, ignores the key press.
    if (userCombo_->currentText().isEmpty() || !userCombo_->isEnabled()) return;
    // The account book and user are those the dialog shows, whatever row a list is on.
    const int bookId = shownAccountId();
    const int userId = shownUserId();
    const int bookRow = dm_.accountBookRow(bookId);
    // This refuses a book shown but not opened, such as one whose open failed or a list that was
    // refilled since.
    if (bookRow < 0 || openBookId_ != bookId || userId == 0) return;
    const ResultTable& users = dm_.users();
    int userRow = -1;
    for (int i = 0; i < users.rowCount(); ++i)
        if (users.value(i, QStringLiteral("fID")).toInt() == userId) userRow = i;
    if (userRow < 0) return;

    // A nonzero fFlag marks an administrator. No rights are loaded, and rightsFor grants
    // everything to that user.
    const bool isAdmin = users.value(userRow, QStringLiteral("fFlag")).toInt() != 0;
    try {
        if (!dm_.checkPassword(userId, password_->text())) {
            msg::plain(this, QStringLiteral("密码验证失败，请输入正确的密码！"));
            password_->clear();
            password_->setFocus();
            return;
        }
        if (!isAdmin) dm_.loadRights(userId);
    } catch (const DbError& e) {
        msg::error(this, QStringLiteral("登录失败！") + e.text());
        return;
    }
    password_->clear();

    const ResultTable& books = dm_.accountBooks();
    const QString userName = protocol::trimmed(users.value(userRow, QStringLiteral("fName")).toString());
    const QString bookName = protocol::trimmed(accountCombo_->currentText());
    // The return value is ignored: a failed send shows its own box, but the login still goes
    // ahead.
    dm_.send(protocol::openAccountMessage(bookName, userName));

    // The session is written only after every check has passed, so a refused login leaves it as it
    // was.
    Session& s = session();
    s.userId = userId;
    s.userCode = users.value(userRow, QStringLiteral("fCode")).toString();
    s.userName = userName;
    s.isAdmin = isAdmin;
    s.accountId = bookId;
    s.accountName = bookName;
    s.accountDatabase = books.value(bookRow, QStringLiteral("aDataBaseName")).toString();
    s.accountInEffect = books.value(bookRow, QStringLiteral("aTakeEffect")).toInt() != 0;
    accept();
}

}  // namespace tessor::client
