#pragma once

#include <QPointer>

#include "client/frameworks/tfrmbaseinfoquerybase.h"
#include "client/lookups/lookups.h"
#include "client/stock/tfrmstoragefilter.h"

namespace tessor::ui {
class DataGrid;
class LookupCombo;
class SumFooter;
}  // namespace tessor::ui

namespace tessor::client {

// What the two stock lists share: 过滤 through the stock filter dialog on the rows read,
// the grid with its footer, and the printed list with its total.
class TfrmStockListBase : public TfrmBaseInfoQueryBase {
    Q_OBJECT
public:
    TfrmStockListBase(QWidget* owner, const QString& actionName, int moduleId);

    ui::DataGrid* grid = nullptr;
    ui::SumFooter* footer = nullptr;

    // "过滤": the dialog, then its condition as the list's filter.
    void acFindExecute() override;
    // The dialog, made on first use (for tests: fill it, then applyFilter()).
    TfrmStorageFilter* filterDialog();
    // The dialog's condition becomes the list's filter (empty: every row).
    void applyFilter();

protected:
    // The grid of QQuery with its footer summing the last two columns; `qtyField` is
    // the quantity of the list (fQty or fCurQty).
    void addStockGrid(const QString& qtyField, const QString& qtyCaption, QLayout* layout = nullptr);
    // Re-reads QQuery, keeping the filter on the rows it reads.
    void reread();
    void buildReport(report::Report& r, const report::DataSource& rows) override;
    // The printed title, and the line under it ("仓库：…"; none for the total list).
    virtual QString reportTitle() const { return QStringLiteral("总仓库库存清单"); }
    virtual QString reportStorageLine() const { return {}; }

    QString qtyField_;

private:
    QPointer<TfrmStorageFilter> filter_;
    StockFilter condition_;
};

// "总库存清单": every product's quantity over all storages, and the split by storage of
// the current product.
class TfrmQueryStorageTotal : public TfrmStockListBase {
    Q_OBJECT
public:
    TfrmQueryStorageTotal(QWidget* owner, const QString& actionName = {}, int moduleId = 0);

    LookupList QStorage;      // storage names
    data::RecordSet QDetail;  // the current product per storage
    ui::DataGrid* detailGrid;
};

// "仓库产品库存查询": every product's quantity in the storage chosen; empty until one is.
class TfrmQueryStore : public TfrmStockListBase {
    Q_OBJECT
public:
    TfrmQueryStore(QWidget* owner, const QString& actionName = {}, int moduleId = 0);

    LookupList QStorage;
    ui::LookupCombo* cbStorage;
    // As closing the drop-down on a storage does.
    void chooseStorage(const QVariant& storageId);

protected:
    QString reportTitle() const override { return QStringLiteral("分仓库库存清单"); }
    QString reportStorageLine() const override;
};

}  // namespace tessor::client
