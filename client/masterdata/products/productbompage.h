#pragma once

#include <QWidget>

class QAction;

namespace tessor::data {
class RecordSet;
}
namespace tessor::ui {
class DataGrid;
}

namespace tessor::client {

class LookupList;

// The product window's page "产品BOM": the product's direct components (`lines`, linked
// to `product`), held in the client until the product is saved or "保存" of the page.
// Lines change only while the product is edited and already has an fID.
class ProductBomPage : public QWidget {
public:
    // Messages are shown over `window`, which also owns the page's actions.
    ProductBomPage(data::RecordSet& lines, data::RecordSet& product, LookupList& products, QWidget* window);

    ui::DataGrid* grid() const { return grid_; }
    QAction *acAddLine, *acDelLine, *acCopyBom, *acSaveLine, *acCancelLine;

    void addLine();
    void deleteLine();
    bool saveLines();
    void cancelLines();
    // "复制": the lines of another product's BOM, each checked; the first refused stops it.
    void copyBomFrom(int productId);
    // Before the product is posted: a line still open in the grid goes into the batch
    // (an empty new one is dropped). Throws when the line is refused.
    void finishOpenLine();
    // The enabling: `editing` the product, `changeable` its lines (editing and saved).
    void setEnabling(bool editing, bool changeable);

private:
    bool hasId() const;
    void pickComponent();

    data::RecordSet& lines_;
    data::RecordSet& product_;
    LookupList& products_;
    QWidget* window_;
    ui::DataGrid* grid_;
};

}  // namespace tessor::client
