/*
 * Creates an account book in two steps on a stacked widget. The first page takes the book name,
 * folder and database name; the second takes the company, currency, book administrator and
 * password. next() and finish() both run checkStepOne(), so the first page is checked again at the
 * end. finish() then asks AccountBooks whether the name or database is already taken and hands a
 * NewAccountBook to create(). A DbError is reported and keeps the dialog open; success clears the
 * password and accepts.
 */
#include "server/admin/tfrmcreateacctbook.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "server/admin/accountbooks.h"
#include "server/admin/filechooser.h"
#include "server/session/tdmserver.h"
#include "widgets/enterfocus.h"
#include "widgets/msgbox.h"
#include "widgets/waitcursor.h"
#include "widgets/splash.h"

namespace tessor::server {

namespace {

// Puts the field, stretched, beside a button or label in one row widget without margins, so the
// row lines up with the form's other fields.
QWidget* withHint(QLineEdit* edit, QWidget* extra) {
    auto* w = new QWidget;
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(edit, 1);
    l->addWidget(extra);
    return w;
}

}  // namespace

TfrmCreateAcctBook::TfrmCreateAcctBook(TdmServer& dm, QWidget* parent) : TfrmServerBase(parent), dm_(dm) {
    setWindowTitle(QStringLiteral("创建帐套"));

    auto* picture = new QLabel;
    picture->setPixmap(productPicture(QSize(96, 60)));
    auto* title = new QLabel(QStringLiteral("帐 套 信 息"));
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 3);
    title->setFont(bold);
    auto* header = new QHBoxLayout;
    header->addWidget(picture);
    auto* headerText = new QVBoxLayout;
    headerText->addWidget(title);
    headerText->addWidget(new QLabel(QStringLiteral("此页面可输入当前有关帐套信息")));
    header->addLayout(headerText, 1);

    cbExisting = new QComboBox;
    // Existing book names are listed so the user can see what is taken; this dialog reads nothing
    // back from the list, and finish() does its own name check.
    for (int r = 0; r < dm_.accounts().rowCount(); ++r)
        cbExisting->addItem(dm_.accounts().value(r, QStringLiteral("aName")).toString());
    if (cbExisting->count() > 0) cbExisting->setCurrentIndex(0);
    edName = new QLineEdit;
    edFolder = new QLineEdit;
    btFolder = new QPushButton(QStringLiteral("...."));
    // a browse button takes no focus: Enter and Tab go from field to field
    btFolder->setFocusPolicy(Qt::NoFocus);
    edDatabase = new QLineEdit;
    auto* one = new QWidget;
    auto* f1 = new QFormLayout(one);
    f1->addRow(QStringLiteral("已存帐套:"), cbExisting);
    f1->addRow(QStringLiteral("帐套名称:"), edName);
    f1->addRow(QStringLiteral("帐套路径:"), withHint(edFolder, btFolder));
    f1->addRow(QStringLiteral("数据库名:"), withHint(edDatabase, new QLabel(QStringLiteral("（英文字母，数字）"))));

    edCompany = new QLineEdit;
    edCurrency = new QLineEdit;
    edAdmin = new QLineEdit;
    edPassword = new QLineEdit;
    // seen while typed, not left on the screen
    edPassword->setEchoMode(QLineEdit::PasswordEchoOnEdit);
    auto* two = new QWidget;
    auto* f2 = new QFormLayout(two);
    f2->addRow(QStringLiteral("企业名称："), edCompany);
    f2->addRow(QStringLiteral("本 位 币："), edCurrency);
    f2->addRow(QStringLiteral("帐套管理员："), edAdmin);
    f2->addRow(QStringLiteral("管理员密码："), edPassword);

    pages = new QStackedWidget;
    pages->addWidget(one);
    pages->addWidget(two);

    btHelp = new QPushButton(QStringLiteral("帮助"));
    btAbandon = new QPushButton(QStringLiteral("放弃"));
    btBack = new QPushButton(QStringLiteral("上一步"));
    btNext = new QPushButton(QStringLiteral("下一步"));
    btFinish = new QPushButton(QStringLiteral("完成"));
    btBack->setEnabled(false);
    btFinish->setEnabled(false);
    // Enter in a step's last field goes on: "下一步", then "完成" (whichever is enabled)
    setEnterButton(btFinish);
    setEnterButton(btNext);
    btHelp->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btHelp);
    buttons->addStretch();
    for (QPushButton* b : {btAbandon, btBack, btNext, btFinish}) buttons->addWidget(b);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addWidget(pages, 1);
    layout->addLayout(buttons);
    resize(480, 300);

    connect(btAbandon, &QPushButton::clicked, this, &QDialog::reject);
    connect(btBack, &QPushButton::clicked, this, &TfrmCreateAcctBook::back);
    connect(btNext, &QPushButton::clicked, this, &TfrmCreateAcctBook::next);
    connect(btFinish, &QPushButton::clicked, this, &TfrmCreateAcctBook::finish);
    connect(btFolder, &QPushButton::clicked, this, &TfrmCreateAcctBook::chooseFolder);
}

// Relative text is resolved against the current working directory and cleaned, so with working
// directory "/srv" the entry "books/./a/" gives "/srv/books/a".
QString TfrmCreateAcctBook::folder() const {
    // "/data" and "/data/" are the same folder
    return QDir::cleanPath(QFileInfo(edFolder->text().trimmed()).absoluteFilePath());
}

void TfrmCreateAcctBook::chooseFolder() {
    const QString chosen = files::folder(this, QStringLiteral("请选择存放路径："));
    // An empty result leaves the field as it was.
    if (!chosen.isEmpty()) edFolder->setText(QDir::toNativeSeparators(chosen));
}

// Checks run in this order and stop at the first failure: name, folder and database given; folder
// an existing writable directory; lengths; then the database name through AccountBooks, which
// reports a bad one by throwing.
bool TfrmCreateAcctBook::checkStepOne() {
    const QString name = edName->text().trimmed();
    if (name.isEmpty()) {
        msg::error(this, QStringLiteral("请指定帐套名称！"));
        return false;
    }
    if (edFolder->text().trimmed().isEmpty()) {
        msg::error(this, QStringLiteral("请指定帐套路径！"));
        return false;
    }
    if (edDatabase->text().trimmed().isEmpty()) {
        msg::error(this, QStringLiteral("请指定数据库名称！"));
        return false;
    }
    const QFileInfo dir(folder());
    if (!dir.isDir() || !dir.isWritable()) {
        msg::error(this, QStringLiteral("无效的帐套路径！"));
        return false;
    }
    // Length is counted in UTF-16 units of the trimmed text, so 50 Chinese characters pass and 51
    // fail.
    if (name.size() > 50) {
        msg::error(this, QStringLiteral("帐套名称不能超过50个字符！"));
        return false;
    }
    // The limit applies to the absolute, cleaned path, so a short relative entry can still exceed
    // it.
    if (folder().size() > 260) {
        msg::error(this, QStringLiteral("帐套路径不能超过260个字符！"));
        return false;
    }
    try {
        AccountBooks(dm_).checkDatabaseName(edDatabase->text());
    } catch (const DbError& e) {
        msg::error(this, e.message());
        return false;
    }
    return true;
}

// The second page is reached only with a valid first page; 完成 becomes the default button there and
// focus goes to its first field.
void TfrmCreateAcctBook::next() {
    if (!checkStepOne()) return;
    pages->setCurrentIndex(1);
    btBack->setEnabled(true);
    btFinish->setEnabled(true);
    btNext->setEnabled(false);
    btFinish->setDefault(true);
    edCompany->setFocus();
}

// Going back needs no check and makes 下一步 the default again.
void TfrmCreateAcctBook::back() {
    pages->setCurrentIndex(0);
    btBack->setEnabled(false);
    btFinish->setEnabled(false);
    btNext->setEnabled(true);
    btNext->setDefault(true);
    edName->setFocus();
}

void TfrmCreateAcctBook::finish() {
    // Each entry pairs a field with its limit and its empty and too-long messages. Fields are
    // checked top to bottom, stopping at the first problem. The password is not in the table, so
    // it may be empty.
    struct Required {
        QLineEdit* edit;
        const char* missing;
        int maxLength;
        const char* tooLong;
    };
    const Required required[] = {
        {edCompany, "请指定企业名称！", 50, "企业名称不能超过50个字符！"},
        {edCurrency, "请指定本位币！", 20, "本位币不能超过20个字符！"},
        {edAdmin, "请指定帐套管理员！", 50, "帐套管理员不能超过50个字符！"},
    };
    for (const Required& r : required) {
        if (r.edit->text().trimmed().isEmpty()) {
            msg::error(this, QString::fromUtf8(r.missing));
            return;
        }
        if (r.edit->text().trimmed().size() > r.maxLength) {
            msg::error(this, QString::fromUtf8(r.tooLong));
            return;
        }
    }
    // the fields of the first step may have changed since, or the folder gone
    if (!checkStepOne()) return;
    AccountBooks books(dm_);
    try {
        // restore() puts the normal cursor back before each message box. The object is destroyed
        // on leaving the try block, which happens before the catch shows its error.
        ui::WaitCursor wait;
        if (books.nameTaken(edName->text())) {
            wait.restore();
            msg::error(this, QStringLiteral("当前帐套名已经存在！"));
            return;
        }
        if (books.databaseExists(edDatabase->text())) {
            wait.restore();
            msg::error(this, QStringLiteral("当前数据库名已经存在！"));
            return;
        }
        // The password is passed untrimmed, unlike the other fields, so leading or trailing spaces
        // stay part of it.
        NewAccountBook book{edName->text().trimmed(), folder(),          edDatabase->text().trimmed(),
                            edCompany->text().trimmed(), edCurrency->text().trimmed(), edAdmin->text().trimmed(),
                            edPassword->text()};
        books.create(book, this);
    } catch (const DbError& e) {
        msg::error(this, QStringLiteral("新建帐套失败！\r\n") + e.message());
        return;
    }
    // Cleared before closing so the password does not stay in the widget.
    edPassword->clear();
    accept();
}

}  // namespace tessor::server
