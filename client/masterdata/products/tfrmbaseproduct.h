#pragma once

#include <QByteArray>
#include <QImage>

#include "client/frameworks/tfrminfobase.h"
#include "client/lookups/lookups.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace tessor::ui {
class DataGrid;
class DataTree;
class LookupCombo;
}  // namespace tessor::ui

namespace tessor::client {

class TfrmLookupProduct;
class TreeCombo;
struct SearchConditions;

// "产品基础资料": products by type, with their direct components, picture and process
// document. The product, its component batch, its picture and its document path are
// saved together in one transaction.
class TfrmBaseProduct : public TfrmBaseInfoBase {
    Q_OBJECT

public:
    TfrmBaseProduct(QWidget* owner, const QString& actionName = {}, int moduleId = 0);

    data::RecordSet QTypeTree;   // the type tree on the left
    LookupList QTypes;           // the type drop-down (code_name)
    LookupList QUnits;
    LookupList QProducts;        // the component choice
    data::RecordSet QBOM;        // the current product's direct components
    data::RecordSet QProductImage;      // its stored picture
    data::RecordSet QProductTechnics;   // its stored document path

    ui::DataTree* typeTree = nullptr;
    ui::DataGrid* productGrid = nullptr;
    ui::DataGrid* bomGrid = nullptr;
    QTabWidget* pages = nullptr;
    QLineEdit* edCode = nullptr;
    TreeCombo* cbType = nullptr;
    ui::LookupCombo* cbUnit = nullptr;
    QLabel* picture = nullptr;
    QLineEdit* edFilePath = nullptr;
    QPushButton *btnSelectPicture = nullptr, *btnDeletePicture = nullptr, *btnSavePicture = nullptr;
    QPushButton *btnOpenFile = nullptr, *btnSelectFile = nullptr;
    QAction *acCopy = nullptr, *acAddLine = nullptr, *acDelLine = nullptr, *acCopyBom = nullptr,
            *acSaveLine = nullptr, *acCancelLine = nullptr;
    TfrmLookupProduct* search = nullptr;

    void acNewExecute() override;
    void acCopyExecute();
    void acFilterExecute();
    void applyFilter(const SearchConditions& conditions);
    // The products of the focused type and its sub-types.
    void applyTypeFilter();

    void addLine();
    void deleteLine();
    bool saveLines();
    void cancelLines();
    // "复制" of the component page: the lines of another product's BOM, each checked.
    void copyBomFrom(int productId);

    // The picture to be saved with the product; false (and a message) when the file
    // cannot be read or is not an image, and nothing changes then.
    bool loadPicture(const QString& path);
    void deletePicture();  // asks first
    bool savePictureAs(const QString& path);  // asks before overwriting
    const QImage& shownPicture() const { return shown_; }
    // The process document's path to be saved with the product.
    bool setTechnicsPath(const QString& path);
    // Opens the stored document with the desktop's viewer when it is an existing regular
    // file; never runs it.
    bool openTechnics();
    QString technicsPath() const;

protected:
    void QBaseInfoBeforePost() override;
    void QBaseInfoAfterInsert() override;
    void QBaseInfoAfterPost() override;
    void dsBaseInfoStateChange() override;
    void writeDetails() override;
    void detailsSaved() override;
    void cancelDetails() override;

private:
    enum class Change { None, Replace, Remove };
    bool hasId() const;
    void showPicture();
    void startEditingDetails();

    Change imageChange_ = Change::None;
    QByteArray imageBytes_;
    QImage shown_;
    bool pathChanged_ = false;
    QString path_;
    bool filtering_ = false;
};

}  // namespace tessor::client
