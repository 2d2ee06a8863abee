#pragma once

#include <QImage>

#include "client/frameworks/tfrminfobase.h"
#include "client/lookups/lookups.h"
#include "client/masterdata/products/productbompage.h"
#include "client/masterdata/products/productfilepages.h"

class QLineEdit;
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
    QTabWidget* pages = nullptr;
    ProductBomPage* bomPage = nullptr;
    ProductPicturePage* picturePage = nullptr;
    ProductDocumentPage* documentPage = nullptr;
    QLineEdit* edCode = nullptr;
    TreeCombo* cbType = nullptr;
    ui::LookupCombo* cbUnit = nullptr;
    QAction* acCopy = nullptr;
    TfrmLookupProduct* search = nullptr;

    void acNewExecute() override;
    void acCopyExecute();
    void acFilterExecute();
    void applyFilter(const SearchConditions& conditions);
    // The products of the focused type and its sub-types.
    void applyTypeFilter();

    // The pages' actions (see ProductBomPage, ProductPicturePage, ProductDocumentPage).
    void addLine() { bomPage->addLine(); }
    void deleteLine() { bomPage->deleteLine(); }
    bool saveLines() { return bomPage->saveLines(); }
    void cancelLines() { bomPage->cancelLines(); }
    void copyBomFrom(int productId) { bomPage->copyBomFrom(productId); }
    bool loadPicture(const QString& path) { return picturePage->loadPicture(path); }
    void deletePicture() { picturePage->deletePicture(); }
    bool savePictureAs(const QString& path) { return picturePage->savePictureAs(path); }
    const QImage& shownPicture() const { return picturePage->shownPicture(); }
    bool setTechnicsPath(const QString& path) { return documentPage->setTechnicsPath(path); }
    bool openTechnics() { return documentPage->openTechnics(); }
    QString technicsPath() const { return documentPage->technicsPath(); }

protected:
    void QBaseInfoBeforePost() override;
    void QBaseInfoAfterInsert() override;
    void QBaseInfoAfterPost() override;
    void dsBaseInfoStateChange() override;
    void writeDetails() override;
    void detailsSaved() override;
    void cancelDetails() override;

private:
    static QList<FieldDecl> productFields();
    bool hasId() const;
    void showPicture() { picturePage->showPicture(); }
    void startEditingDetails();

    bool filtering_ = false;
};

}  // namespace tessor::client
