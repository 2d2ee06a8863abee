#pragma once

#include <QList>
#include <QString>

#include "client/frameworks/tfrminfobase.h"
#include "client/lookups/lookups.h"

namespace tessor::client {

// What a quote window is: a read-only list on the left whose current row's quotes
// (tProviderQuote) are edited in the grid on the right. One side of a quote comes from
// the left row, the other is picked in the grid.
struct QuoteDecl {
    QString caption;
    QString listSql;                 // the left list; its fID chooses the quotes
    QList<ui::Column> listColumns;
    QList<ui::Column> findColumns;   // the find dialog over the left list
    QString quotesSql;               // the quotes of the left row (:fid)
    QString ownKey;                  // the quote column the left row gives
    Lookup picked;                   // the list the grid picks the other side from
    QString pickedKey;               // the quote column it fills
    // Columns of the picked list shown in the grid (field of the list, caption, width);
    // the first one is edited through a drop-down of `dropColumns`.
    QList<ui::Column> shown;
    QList<ui::Column> dropColumns;
    QString priceCaption;
    int listStretch = 1;  // the left list's share of the width against the quotes'
    int quoteStretch = 1;
};

// The quote window both ways (by material, by provider). Moving goes through the left
// list; a new quote takes the left row's key and, when saved, today's date.
class TfrmQuote : public TfrmInfoBase {
    Q_OBJECT
public:
    TfrmQuote(QWidget* owner, const QString& actionName, int moduleId, const QuoteDecl& decl);

    data::RecordSet QMaster;  // the left list
    LookupList QPicked;       // what the grid picks from, and the names it shows
    ui::DataGrid* masterGrid = nullptr;
    ui::DataGrid* quoteGrid = nullptr;

    void acFindExecute() override;

protected:
    void QBaseInfoBeforePost() override;
    void QBaseInfoAfterInsert() override;
    void dsBaseInfoStateChange() override;

private:
    QString ownKey_;
    QString firstColumn_;  // of the grid, where a new quote starts
};

// "物料报价": the quotes of each material.
class TfrmProductQuote : public TfrmQuote {
    Q_OBJECT
public:
    TfrmProductQuote(QWidget* owner, const QString& actionName = {}, int moduleId = 0);
};

// "供应商报价": the quotes of each provider.
class TfrmProviderQuote : public TfrmQuote {
    Q_OBJECT
public:
    TfrmProviderQuote(QWidget* owner, const QString& actionName = {}, int moduleId = 0);
};

}  // namespace tessor::client
