/*
 * Holds two dialogs that share AccountBookPanel and a file filter. TfrmImportAcctBook restores a
 * .backup file into a new book through AccountBooks::importFile; TfrmBackupAcctBook writes the
 * selected book to such a file through AccountBooks::backup. Both check their input before calling
 * AccountBooks under a busy cursor, report any DbError in a message box and stay open afterwards.
 */
#include "server/admin/tfrmimportacctbook.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "server/admin/accountbookpanel.h"
#include "server/admin/accountbooks.h"
#include "server/admin/filechooser.h"
#include "widgets/waitcursor.h"
#include "server/session/tdmserver.h"
#include "widgets/msgbox.h"

namespace tessor::server {

namespace {

// The field stretches and the extra widget sits at its right, with no margins, so the row lines up
// with the form.
QWidget* row(QLineEdit* edit, QWidget* extra) {
    auto* w = new QWidget;
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(edit, 1);
    l->addWidget(extra);
    return w;
}

}  // namespace

// Shared with the backup dialog so that a file it writes is offered when importing.
QString TfrmImportAcctBook::fileFilter() { return QStringLiteral("帐套备份文件(*.backup);;所有文件(*)"); }

TfrmImportAcctBook::TfrmImportAcctBook(TdmServer& dm, const QString& importer, QWidget* parent)
    : TfrmServerBase(parent), dm_(dm) {
    setWindowTitle(QStringLiteral("引入帐套"));
    resize(600, 480);
    panel = new AccountBookPanel(dm);
    edFile = new QLineEdit;
    btFile = new QPushButton(QStringLiteral("..."));
    btFile->setFocusPolicy(Qt::NoFocus);  // a browse button: Enter and Tab go from field to field
    // The book name starts filled in; the importer's name comes from the caller.
    edName = new QLineEdit(QStringLiteral("演示帐套"));
    edDatabase = new QLineEdit;
    edCompany = new QLineEdit;
    edImporter = new QLineEdit(importer);
    auto* box = new QGroupBox;
    auto* form = new QFormLayout(box);
    form->addRow(QStringLiteral("数据文件："), row(edFile, btFile));
    form->addRow(QStringLiteral("帐套名称："), edName);
    form->addRow(QStringLiteral("数据库名："), row(edDatabase, new QLabel(QStringLiteral("（英文字母，数字）"))));
    form->addRow(QStringLiteral("企业名称："), edCompany);
    form->addRow(QStringLiteral("引入人："), edImporter);

    btImport = new QPushButton(QStringLiteral("引入"));
    btExit = new QPushButton(QStringLiteral("退出"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btImport);
    buttons->addWidget(btExit);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel, 1);
    layout->addWidget(box);
    layout->addLayout(buttons);

    connect(btFile, &QPushButton::clicked, this, &TfrmImportAcctBook::chooseFile);
    connect(btImport, &QPushButton::clicked, this, &TfrmImportAcctBook::importBook);
    connect(btExit, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmImportAcctBook::chooseFile() {
    const QString current = edFile->text().trimmed();
    // The file dialog opens in the home folder when the field is empty, and otherwise in the
    // folder of the file named there.
    const QString dir = current.isEmpty() ? QDir::homePath() : QFileInfo(current).absolutePath();
    const QString chosen = files::openFile(this, QStringLiteral("数据文件"), dir, fileFilter());
    // The chosen path is shown absolute, with the platform's separators.
    if (!chosen.isEmpty()) edFile->setText(QDir::toNativeSeparators(QFileInfo(chosen).absoluteFilePath()));
}

void TfrmImportAcctBook::importBook() {
    const QString file = edFile->text().trimmed();
    // Only the first problem found, in this order, is reported; the file must exist as a regular
    // file, not a folder.
    QString missing;
    if (file.isEmpty())
        missing = QStringLiteral("请指定数据文件名称和路径！");
    else if (!QFileInfo(file).isFile())
        missing = QStringLiteral("指定的数据文件不存在，请重新输入！");
    else if (edCompany->text().trimmed().isEmpty())
        missing = QStringLiteral("请指定企业名称！");
    else if (edName->text().trimmed().isEmpty())
        missing = QStringLiteral("请指定帐套名称！");
    else if (edDatabase->text().trimmed().isEmpty())
        missing = QStringLiteral("请指定数据库名称！");
    else if (edImporter->text().trimmed().isEmpty())
        missing = QStringLiteral("请指定引入人！");
    if (!missing.isEmpty()) {
        msg::error(this, missing);
        return;
    }
    try {
        ui::WaitCursor wait;
        // The returned id is unused; the new book is found again below by its trimmed name.
        const int id = AccountBooks(dm_).importFile(
            {file, edName->text().trimmed(), edDatabase->text().trimmed(), edCompany->text().trimmed(),
             edImporter->text().trimmed()},
            this);
        Q_UNUSED(id);
    } catch (const DbError& e) {
        msg::error(this, QStringLiteral("引入帐套失败！\r\n") + e.message());
        return;
    }
    panel->select(edName->text().trimmed());
}

// The backup dialog needs only the panel's selection: backupCurrent() reads the book's id, folder
// and database name from it.
TfrmBackupAcctBook::TfrmBackupAcctBook(TdmServer& dm, QWidget* parent) : TfrmServerBase(parent), dm_(dm) {
    setWindowTitle(QStringLiteral("备份帐套"));
    resize(560, 300);
    panel = new AccountBookPanel(dm);
    btBackup = new QPushButton(QStringLiteral("备份"));
    btExit = new QPushButton(QStringLiteral("退出"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btBackup);
    buttons->addWidget(btExit);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel, 1);
    layout->addLayout(buttons);
    connect(btBackup, &QPushButton::clicked, this, &TfrmBackupAcctBook::backupCurrent);
    connect(btExit, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmBackupAcctBook::backupCurrent() {
    const int id = panel->currentId();
    // With no book selected (id 0) nothing happens.
    if (id == 0) return;
    // proposed in the book's folder, or the server's backup folder, named by the database and the time
    const QString dir = AccountBooks::backupFolder(panel->value(QStringLiteral("aFilePath")).toString());
    // For database "acct" the proposal is "acct-", then the current date and time as
    // yyyyMMdd-hhmmss, then ".backup", so backups taken in different seconds get different names.
    const QString proposed =
        QDir(dir).filePath(panel->value(QStringLiteral("aDataBaseName")).toString().trimmed() + u'-' +
                           QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss")) +
                           QStringLiteral(".backup"));
    QString file = files::saveFile(this, QStringLiteral("备份帐套"), proposed, TfrmImportAcctBook::fileFilter());
    if (file.isEmpty()) return;
    // A name without any suffix gets ".backup": "book" becomes "book.backup", while "book.bak" is
    // kept as is.
    if (QFileInfo(file).suffix().isEmpty()) file += QStringLiteral(".backup");
    file = QFileInfo(file).absoluteFilePath();
    // The overwrite question is asked after the suffix is added, so it concerns the file actually
    // written.
    if (QFileInfo::exists(file) &&
        !msg::warningOkCancel(this, QStringLiteral("文件已经存在，是否覆盖？\r\n") + QDir::toNativeSeparators(file)))
        return;
    try {
        ui::WaitCursor wait;
        AccountBooks(dm_).backup(id, file, this);
    } catch (const DbError& e) {
        msg::error(this, QStringLiteral("备份帐套失败！\r\n") + e.message());
        return;
    }
    // say where it went: the folder was proposed, not necessarily seen
    msg::information(this, QStringLiteral("帐套备份完毕！\r\n备份文件：") + QDir::toNativeSeparators(file));
}

}  // namespace tessor::server
