#pragma once

#include <QHash>
#include <QList>

#include "client/shell/catalogue.h"
#include "client/shell/tfrmbase.h"

class QAction;
class QButtonGroup;
class QMenu;
class QPushButton;
class QStackedLayout;
class QToolButton;

namespace tessor {
class Connection;
}

namespace tessor::client {

class FlowView;
class PictureBackground;

// A module page: group buttons on the left, the functions of the chosen group on up to
// sixteen centre buttons (or the page's flow diagram for group 0), and a page menu
// that the main window shows while the page is active. Built from the page catalogue;
// a function opens its window by the opening rule.
class TfrmModuleControl : public TfrmMDIBase {
    Q_OBJECT
public:
    static constexpr int kGroupButtons = 8;
    static constexpr int kCentreButtons = 16;

    TfrmModuleControl(QWidget* owner, int moduleId);

    const PageDef& page() const { return *page_; }
    QList<QAction*> functions() const { return actions_; }
    QAction* function(const QString& actionName) const { return byName_.value(actionName); }
    QList<QToolButton*> groupButtons() const { return groupButtons_; }
    QList<QToolButton*> centreButtons() const { return centreButtons_; }
    FlowView* flowView() const { return flow_; }
    bool flowShown() const;
    QList<QMenu*> pageMenus() const { return menus_; }
    int currentGroup() const { return group_; }
    QPushButton* regenerateButton() const { return regenerate_; }

    // A click on the group button with tag `tag`.
    void chooseGroup(int tag);
    // Writes this page's rows of tFunction: one per function, its ID from its position.
    // Rows keep the right kinds they have; rows of functions no longer on the page go.
    void regenerateFunctions(Connection& account);

Q_SIGNALS:
    // The business-flow view's plain buttons: show another module's page.
    void showModuleRequested(int moduleId);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenu();
    void applyRights();

    const PageDef* page_;
    QList<QAction*> actions_;
    QHash<QString, QAction*> byName_;
    QList<QToolButton*> groupButtons_;
    QButtonGroup* groups_;
    QList<QToolButton*> centreButtons_;
    PictureBackground* left_;
    PictureBackground* centre_;
    FlowView* flow_ = nullptr;
    QStackedLayout* stack_;
    QList<QMenu*> menus_;
    QPushButton* regenerate_;
    int group_ = -1;
};

// The twelve pages.
#define TESSOR_MODULE_PAGE(Class, id)                                                   \
    class Class : public TfrmModuleControl {                                            \
    public:                                                                              \
        explicit Class(QWidget* owner) : TfrmModuleControl(owner, id) { setObjectName(QStringLiteral(#Class)); } \
    };
TESSOR_MODULE_PAGE(TfrmMDISystem, 1)
TESSOR_MODULE_PAGE(TfrmMDISell, 2)
TESSOR_MODULE_PAGE(TfrmMDIPurchase, 3)
TESSOR_MODULE_PAGE(TfrmMDIStock, 4)
TESSOR_MODULE_PAGE(TfrmMDIBusinessFlow, 5)
TESSOR_MODULE_PAGE(TfrmMDIMRP, 6)
TESSOR_MODULE_PAGE(TfrmMDIProducePlanning, 7)
TESSOR_MODULE_PAGE(TfrmMDIProduceFlow, 8)
TESSOR_MODULE_PAGE(TfrmMDIFinance, 9)
TESSOR_MODULE_PAGE(TfrmMDIReports, 10)
TESSOR_MODULE_PAGE(TfrmMDIGuidanceQuery, 11)
TESSOR_MODULE_PAGE(TfrmMDIAlarm, 12)
#undef TESSOR_MODULE_PAGE

// The page of a module ID 1 … 12, created with the main window as owner.
TfrmModuleControl* createModulePage(int moduleId, QWidget* owner);

}  // namespace tessor::client
