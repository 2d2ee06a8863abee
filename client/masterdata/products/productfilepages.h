#pragma once

#include <QByteArray>
#include <QImage>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tessor {
class Connection;
}
namespace tessor::data {
class RecordSet;
}

namespace tessor::client {

// The product window's page "产品图样": the product's stored picture (`records`, linked to
// `product`) and the change to it held until the product is saved. The picture changes
// only while the product is edited and already has an fID.
class ProductPicturePage : public QWidget {
public:
    // Messages are shown over `window`.
    ProductPicturePage(data::RecordSet& records, data::RecordSet& product, QWidget* window);

    QLabel* picture;
    QPushButton *btnSelectPicture, *btnDeletePicture, *btnSavePicture;

    // False (and a message) when the file cannot be read or is not an image; nothing
    // changes then.
    bool loadPicture(const QString& path);
    void deletePicture();  // asks first
    bool savePictureAs(const QString& path);  // asks before overwriting
    const QImage& shownPicture() const { return shown_; }
    void showPicture();  // the held change, else the stored picture

    void write(Connection& connection, const QVariant& productId);  // the held change
    void forget();  // the held change was saved or is dropped
    void setEnabling(bool changeable);

private:
    enum class Change { None, Replace, Remove };
    bool changeable() const;

    data::RecordSet& records_;
    data::RecordSet& product_;
    QWidget* window_;
    Change change_ = Change::None;
    QByteArray bytes_;
    QImage shown_;
};

// The product window's page "产品工艺单": the path of the product's process document
// (`records`, linked to `product`); a new path is held until the product is saved. Only
// the path is stored, never the document.
class ProductDocumentPage : public QWidget {
public:
    ProductDocumentPage(data::RecordSet& records, data::RecordSet& product, QWidget* window);

    QLineEdit* edFilePath;
    QPushButton *btnOpenFile, *btnSelectFile;
    std::function<void()> changed;  // a new path is held

    bool setTechnicsPath(const QString& path);
    // Opens the stored document with the desktop's viewer when it is an existing regular
    // file; never runs it.
    bool openTechnics();
    QString technicsPath() const;

    void write(Connection& connection, const QVariant& productId);
    void forget();
    void setEnabling(bool changeable);

private:
    data::RecordSet& records_;
    data::RecordSet& product_;
    QWidget* window_;
    bool pathChanged_ = false;
    QString path_;
};

}  // namespace tessor::client
