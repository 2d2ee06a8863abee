/*
 * Two pages of the product window keep the product's picture (tProductImage) and process-document
 * path (tProductTechnics). Each reads its record set as a detail of the product and holds a
 * pending change in memory, picture bytes with a Change kind or a path with a changed flag,
 * instead of editing the record set. write() puts that change into the database through the given
 * connection with an upsert or a delete keyed on fProductID, and forget() drops it. Changes are
 * accepted only while the product is edited and already has a positive fID; displays prefer the
 * pending change to the stored row.
 */
#include "client/masterdata/products/productfilepages.h"

#include <QBuffer>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "database/connection.h"
#include "dataset/recordset.h"
#include "widgets/msgbox.h"

namespace tessor::client {

namespace {

bool changeableProduct(const data::RecordSet& product) {
    const QVariant id = product.value(QStringLiteral("fID"));
    // A null or zero fID refuses changes, as for a product not saved yet.
    return product.isEditing() && !id.isNull() && id.toInt() > 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// picture

ProductPicturePage::ProductPicturePage(data::RecordSet& records, data::RecordSet& product, QWidget* window)
    : QWidget(window), records_(records), product_(product), window_(window) {
    records_.setSql(QStringLiteral("Select * from tProductImage Where fProductID=:fID"));
    records_.setMaster(&product_);
    picture = new QLabel(this);
    picture->setAlignment(Qt::AlignCenter);
    picture->setMinimumSize(240, 180);
    picture->setFrameShape(QFrame::StyledPanel);
    btnSelectPicture = new QPushButton(QStringLiteral("选择图片[&S]"), this);
    btnDeletePicture = new QPushButton(QStringLiteral("删除图片[&D]"), this);
    btnSavePicture = new QPushButton(QStringLiteral("图片另存[&O]"), this);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {btnSelectPicture, btnDeletePicture, btnSavePicture}) buttons->addWidget(b);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(picture, 1);
    layout->addLayout(buttons);
    connect(btnSelectPicture, &QPushButton::clicked, this, [this] {
        // The filter offers JPEG files, but loadPicture judges the file by its content, not its
        // extension.
        const QString path = QFileDialog::getOpenFileName(window_, QStringLiteral("选择图片"), QString(),
                                                          QStringLiteral("图片文件(*.jpg *.jpeg)"));
        if (!path.isEmpty()) loadPicture(path);
    });
    connect(btnDeletePicture, &QPushButton::clicked, this, [this] { deletePicture(); });
    connect(btnSavePicture, &QPushButton::clicked, this, [this] {
        // The default name is the product code plus ".jpg"; the dialog's own overwrite question is
        // off because savePictureAs asks it.
        const QString path = QFileDialog::getSaveFileName(window_, QStringLiteral("保存图片"),
                                                          product_.text(QStringLiteral("fCode")) + QStringLiteral(".jpg"),
                                                          QStringLiteral("图片文件(*.jpg)"), nullptr,
                                                          QFileDialog::DontConfirmOverwrite);
        if (!path.isEmpty()) savePictureAs(path);
    });
}

bool ProductPicturePage::changeable() const { return changeableProduct(product_); }

void ProductPicturePage::setEnabling(bool changeable) {
    btnSelectPicture->setEnabled(changeable);
    btnDeletePicture->setEnabled(changeable);
    // Saving needs only a shown picture, so it works even while the product is not editable.
    btnSavePicture->setEnabled(!shown_.isNull());
}

void ProductPicturePage::showPicture() {
    QByteArray bytes;
    // Replace shows the pending bytes, None the stored fImage, and Remove nothing, even though the
    // stored row still holds a picture until write().
    if (change_ == Change::Replace)
        bytes = bytes_;
    else if (change_ == Change::None && records_.isActive() && !records_.isEmpty())
        bytes = records_.value(QStringLiteral("fImage")).toByteArray();
    // Bytes that cannot be decoded give a null image, shown as an empty label.
    shown_ = bytes.isEmpty() ? QImage() : QImage::fromData(bytes);
    if (shown_.isNull())
        picture->clear();
    else
        picture->setPixmap(QPixmap::fromImage(
            shown_.scaled(picture->size().expandedTo(QSize(240, 180)), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    btnSavePicture->setEnabled(!shown_.isNull());
}

bool ProductPicturePage::loadPicture(const QString& path) {
    if (!changeable()) return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        msg::error(window_, QStringLiteral("无法读取图片文件：%1").arg(QDir::toNativeSeparators(path)));
        return false;
    }
    const QByteArray bytes = file.readAll();
    // An empty or undecodable file is refused and the earlier pending state is kept.
    if (bytes.isEmpty() || QImage::fromData(bytes).isNull()) {
        msg::error(window_,
                   QStringLiteral("所选文件不是有效的图片，图片没有改变：%1").arg(QDir::toNativeSeparators(path)));
        return false;
    }
    // The file's bytes are kept as read, so the stored picture is not re-encoded.
    bytes_ = bytes;
    change_ = Change::Replace;
    showPicture();
    return true;
}

void ProductPicturePage::deletePicture() {
    if (!changeable() || shown_.isNull()) return;
    if (!msg::warningOkCancel(window_, QStringLiteral("您确定要删除当前图片吗?"))) return;
    // Remove deletes the stored row on write(), and also discards any pending replacement.
    bytes_.clear();
    change_ = Change::Remove;
    showPicture();
}

bool ProductPicturePage::savePictureAs(const QString& path) {
    if (shown_.isNull()) return false;
    if (QFileInfo::exists(path) && !msg::okCancel(window_, QStringLiteral("文件已经存在，是否覆盖？"))) return false;
    // With no pending replacement the stored row's bytes are saved; Remove cannot reach here,
    // since it leaves nothing shown.
    QByteArray bytes = change_ == Change::Replace ? bytes_ : records_.value(QStringLiteral("fImage")).toByteArray();
    QBuffer buffer(&bytes);
    // QImageReader detects the format from the bytes, not from a file name.
    const bool jpeg = QImageReader(&buffer).format() == "jpeg";
    bool ok = false;
    if (jpeg) {
        // a JPEG is written as it is stored, without re-encoding it
        QFile out(path);
        ok = out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(bytes) == bytes.size();
    } else {
        // Any other format is written from the decoded image, re-encoded as JPEG.
        ok = shown_.save(path, "JPG");
    }
    if (!ok) msg::error(window_, QStringLiteral("保存文件失败！"));
    return ok;
}

void ProductPicturePage::write(Connection& c, const QVariant& id) {
    if (change_ == Change::Replace) {
        // The upsert needs a unique constraint or index on fProductID, so each product has at most
        // one picture row.
        c.exec(QStringLiteral("insert into tProductImage (fProductID, fImage) values (:p, :image) "
                              "on conflict (fProductID) do update set fImage = excluded.fImage"),
               {{QStringLiteral("p"), id}, {QStringLiteral("image"), bytes_}});
    } else if (change_ == Change::Remove) {
        // With no pending change nothing is written.
        c.exec(QStringLiteral("delete from tProductImage where fProductID = :p"), {{QStringLiteral("p"), id}});
    }
}

void ProductPicturePage::forget() {
    // After this, showPicture shows the stored row again.
    change_ = Change::None;
    bytes_.clear();
}

// ---------------------------------------------------------------------------------------
// process document

ProductDocumentPage::ProductDocumentPage(data::RecordSet& records, data::RecordSet& product, QWidget* window)
    : QWidget(window), records_(records), product_(product), window_(window) {
    records_.setSql(QStringLiteral("Select * from tProductTechnics Where fProductID=:fID"));
    records_.setMaster(&product_);
    edFilePath = new QLineEdit(this);
    // The path can only be set through the file dialog and setTechnicsPath.
    edFilePath->setReadOnly(true);
    btnOpenFile = new QPushButton(QStringLiteral("打开工艺文件[&O]"), this);
    btnSelectFile = new QPushButton(QStringLiteral("选择工艺文件[&S]"), this);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("工艺文件目录："), this));
    fileRow->addWidget(edFilePath, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnOpenFile);
    buttons->addWidget(btnSelectFile);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fileRow);
    layout->addLayout(buttons);
    layout->addStretch();
    connect(btnOpenFile, &QPushButton::clicked, this, [this] { openTechnics(); });
    connect(btnSelectFile, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(window_, QStringLiteral("选择工艺文件"), QString(),
                                                          QStringLiteral("工艺文件(*.Doc);;所有文件(*.*)"));
        if (!path.isEmpty()) setTechnicsPath(path);
    });
}

void ProductDocumentPage::setEnabling(bool changeable) {
    btnSelectFile->setEnabled(changeable);
    // Opening needs only a known path, so it works even while the product is not editable.
    btnOpenFile->setEnabled(!technicsPath().isEmpty());
    edFilePath->setText(technicsPath());
}

QString ProductDocumentPage::technicsPath() const {
    // A pending path wins over the stored one; it is never empty, because setTechnicsPath refuses
    // empty paths.
    if (pathChanged_) return path_;
    if (records_.isActive() && !records_.isEmpty()) return records_.text(QStringLiteral("fFilePath"));
    return {};
}

bool ProductDocumentPage::setTechnicsPath(const QString& path) {
    if (!changeableProduct(product_) || path.isEmpty()) return false;
    // The absolute path is stored so it does not depend on the working directory.
    const QString full = QFileInfo(path).absoluteFilePath();
    // A path of 201 or more characters is refused with a warning, and the earlier path is kept.
    if (full.size() > 200) {
        msg::warning(window_, QStringLiteral("工艺文件的路径超过200个字符，请把文件放到路径较短的目录中再选择！"));
        return false;
    }
    path_ = full;
    pathChanged_ = true;
    // The page does not refresh its own edit here; the callback, when set, lets the owner react.
    if (changed) changed();
    return true;
}

bool ProductDocumentPage::openTechnics() {
    const QString path = technicsPath();
    if (path.isEmpty()) return false;
    const QFileInfo info(path);
    // A directory or a missing file is refused before the desktop is asked to open it.
    if (!info.exists() || !info.isFile()) {
        msg::warning(window_, QStringLiteral("工艺文件不存在：%1").arg(QDir::toNativeSeparators(path)));
        return false;
    }
    // shown by the desktop's viewer for its type; never run
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()))) {
        msg::warning(window_, QStringLiteral("无法打开工艺文件：%1").arg(QDir::toNativeSeparators(path)));
        return false;
    }
    return true;
}

void ProductDocumentPage::write(Connection& c, const QVariant& id) {
    // Only a changed path is written; a stored path is never deleted here.
    if (!pathChanged_) return;
    c.exec(QStringLiteral("insert into tProductTechnics (fProductID, fFilePath) values (:p, :path) "
                          "on conflict (fProductID) do update set fFilePath = excluded.fFilePath"),
           {{QStringLiteral("p"), id}, {QStringLiteral("path"), path_}});
}

void ProductDocumentPage::forget() {
    // After this, technicsPath() reads the stored row again.
    pathChanged_ = false;
    path_.clear();
}

}  // namespace tessor::client
