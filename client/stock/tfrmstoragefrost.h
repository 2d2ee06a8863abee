#pragma once

#include "client/frameworks/tfrmdailogbase.h"
#include "client/lookups/lookups.h"

class QPushButton;
class QTabWidget;

namespace tessor::ui {
class LookupCombo;
}

namespace tessor::client {

// 冻结库存: copies the book quantities of every storage (page "全部") or of one storage
// (page "分仓库") into the freeze table, asking first when that would replace frozen rows.
class TfrmStorageFrost : public TfrmDailogBase {
    Q_OBJECT
public:
    TfrmStorageFrost(QWidget* owner, const QString& actionName = {}, int moduleId = 0);

    LookupList QStorages;
    QTabWidget* pages = nullptr;
    ui::LookupCombo* cbStorage = nullptr;  // 请指定要冻结的仓库：
    QPushButton* btnFrostAll = nullptr;
    QPushButton* btnFrostOne = nullptr;

    // The two pages' 开始冻结; true when the freeze was done.
    bool frostAll();
    bool frostStorage();

private:
    bool frost(int flag, int depot, const QString& question, const QString& done);
};

}  // namespace tessor::client
