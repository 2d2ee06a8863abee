/*
 * Builds one module page from its catalogue entry. Each catalogue function becomes an action that
 * opens its window through openPageFunction. The actions are kept in order and indexed by action
 * name, and group buttons on the left choose which actions fill the sixteen centre buttons. Group
 * 0 shows the flow diagram instead when the page has one. The constructor then loads the pictures,
 * builds the page menus, sets each action's enabled state from the user's rights and selects group
 * 0. regenerateFunctions rewrites this module's tFunction rows from the current action list.
 */
#include "client/shell/tfrmmodulecontrol.h"

#include <QAction>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include "client/session/tdmclient.h"
#include "client/shell/flowview.h"
#include "client/shell/pictures.h"
#include "client/shell/windows.h"
#include "database/connection.h"
#include "widgets/msgbox.h"

namespace tessor::client {

TfrmModuleControl::TfrmModuleControl(QWidget* owner, int moduleId) : TfrmMDIBase(owner, moduleId), page_(pageDef(moduleId)) {
    Q_ASSERT(page_);
    setWindowTitle(QString::fromUtf8(page_->caption));

    // the page's functions
    int position = 0;
    // The catalogue order matters: it sets each action's imageIndex, the menu order, the
    // centre-button order and, in regenerateFunctions, each function's ID.
    for (const PageFunctionDef& f : page_->functions) {
        auto* a = new QAction(QString::fromUtf8(f.caption), this);
        const QString name = QString::fromLatin1(f.action);
        a->setObjectName(name);
        a->setData(f.tag);
        a->setProperty("category", QString::fromUtf8(f.category));
        a->setIcon(functionIcon(moduleId, f.tag, a->text()));
        a->setProperty("imageIndex", position++);
        // The lambda captures the action name by value, so each action opens the window for its
        // own function even after the loop variable changes.
        connect(a, &QAction::triggered, this, [this, name] { openPageFunction(this, this->moduleId(), name); });
        actions_ << a;
        byName_.insert(name, a);
    }

    // navigator: picture and group buttons
    left_ = new PictureBackground(this);
    left_->setFixedWidth(170);
    auto* nav = new QVBoxLayout(left_);
    nav->setContentsMargins(14, 24, 14, 24);
    nav->setSpacing(8);
    groups_ = new QButtonGroup(this);
    groups_->setExclusive(true);
    // All eight buttons are created even when the page has fewer groups, so the tag-to-button
    // mapping stays fixed. Buttons beyond the catalogue's groups get no text here and are hidden
    // at the end of the constructor.
    for (int tag = 0; tag < kGroupButtons; ++tag) {
        auto* b = new QToolButton(left_);
        b->setCheckable(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setMinimumHeight(40);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        b->setStyleSheet(QStringLiteral(
            "QToolButton { color: white; background: rgba(255,255,255,28); border: 1px solid rgba(255,255,255,60);"
            " border-radius: 5px; font-size: 15px; padding: 4px; }"
            "QToolButton:hover { background: rgba(255,255,255,60); }"
            "QToolButton:checked { background: #f2b134; color: #1f2d3d; border-color: #f2b134; font-weight: bold; }"));
        if (tag < int(page_->groups.size())) b->setText(QString::fromUtf8(page_->groups[size_t(tag)]));
        groups_->addButton(b, tag);
        groupButtons_ << b;
        nav->addWidget(b);
    }
    nav->addStretch();
    regenerate_ = new QPushButton(QStringLiteral("获取Action对象集"), left_);
    regenerate_->hide();
    // A database error during regeneration is shown in a message box instead of leaving the slot;
    // the transaction inside is never committed in that case.
    connect(regenerate_, &QPushButton::clicked, this, [this] {
        try {
            regenerateFunctions(TdmClient::instance()->account());
        } catch (const DbError& e) {
            msg::error(this, e.message());
        }
    });
    connect(groups_, &QButtonGroup::idClicked, this, &TfrmModuleControl::chooseGroup);

    // centre panel: sixteen buttons, empty and hidden until a group is chosen
    centre_ = new PictureBackground;
    auto* grid = new QGridLayout(centre_);
    grid->setContentsMargins(30, 30, 30, 30);
    grid->setSpacing(18);
    // Buttons are placed four to a row, so button i sits at row i / 4, column i % 4. For example,
    // button 9 goes to row 2, column 1, and the stretched row 4 and column 4 keep the grid at the
    // top left.
    for (int i = 0; i < kCentreButtons; ++i) {
        auto* b = new QToolButton(centre_);
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setAutoRaise(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setIconSize(QSize(40, 40));
        b->setFixedSize(128, 88);
        b->hide();
        centreButtons_ << b;
        grid->addWidget(b, i / 4, i % 4, Qt::AlignLeft | Qt::AlignTop);
    }
    grid->setRowStretch(4, 1);
    grid->setColumnStretch(4, 1);

    auto* centreHost = new QWidget(this);
    stack_ = new QStackedLayout(centreHost);
    stack_->addWidget(centre_);
    // The flow view is created only for pages whose catalogue defines a flow, so flow_ stays null
    // otherwise. Every later use checks for it.
    if (!page_->flow.empty()) {
        flow_ = new FlowView(*page_, byName_);
        stack_->addWidget(flow_);
        connect(flow_, &FlowView::plainButtonClicked, this, [this](const QString& name) {
            // Module 3 is the purchase page and module 8 the production-flow page in
            // createModulePage's numbering.
            Q_EMIT showModuleRequested(name == QLatin1String("@purchase") ? 3 : 8);
        });
    }

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(left_);
    layout->addWidget(centreHost, 1);

    // 1. pictures: a missing one is reported, and only that picture is lost
    QStringList missing;
    for (const QString& file : {QStringLiteral("ModuleLeft.Bmp"), QStringLiteral("ModuleRight.Bmp")}) {
        QPixmap pm;
        QString error;
        if (!loadPicture(file, &pm, &error)) missing << error;
        // Picture failures are collected, so one missing file does not stop the other from
        // loading. The right picture is shared by the centre panel and the flow view.
        if (file.startsWith(QLatin1String("ModuleLeft")))
            left_->setPicture(pm);
        else {
            centre_->setPicture(pm);
            if (flow_) flow_->setPicture(pm);
        }
    }
    if (!missing.isEmpty()) msg::error(this, missing.join(u'\n'));
    if (left_->picture().isNull()) left_->setStyleSheet(QStringLiteral("background: #1f4e79;"));

    // 2. menu, 3. rights, 4. first group, 5. unused group buttons hidden
    buildMenu();
    applyRights();
    chooseGroup(0);
    for (int tag = int(page_->groups.size()); tag < kGroupButtons; ++tag) groupButtons_[tag]->hide();
}

void TfrmModuleControl::buildMenu() {
    // On a page with a flow diagram, group 0 is the diagram, so menu positions are shifted down by
    // one to start at 0.
    const int less = page_->flow.empty() ? 0 : 1;
    for (QAction* a : actions_) {
        const QString category = a->property("category").toString();
        QMenu* menu = nullptr;
        for (QMenu* m : menus_)
            if (m->title() == category) menu = m;
        if (!menu) {
            menu = new QMenu(category, this);
            // A new category menu goes to the position given by its first function's group tag,
            // clamped at 0, or to the end when the list is still shorter. For example, on a flow
            // page a first function with tag 3 inserts at index 2 if at least three menus exist,
            // and otherwise appends.
            const int at = std::max(0, a->data().toInt() - less);
            if (at < menus_.size())
                menus_.insert(at, menu);
            else
                menus_.append(menu);
        }
        menu->addAction(a);
    }
    // items that open a window without being functions of the page
    for (const PageMenuItemDef& item : pageMenuItems(moduleId())) {
        const QString category = QString::fromUtf8(item.category);
        QMenu* menu = nullptr;
        for (QMenu* m : menus_)
            if (m->title() == category) menu = m;
        if (!menu) {
            menu = new QMenu(category, this);
            menus_.append(menu);
        }
        const QString className = QString::fromLatin1(item.windowClass);
        const QString caption = QString::fromUtf8(item.caption);
        QAction* a = menu->addAction(caption);
        connect(a, &QAction::triggered, this,
                [this, className, caption] { openPageMenuItem(this, this->moduleId(), className, caption); });
    }
}

void TfrmModuleControl::applyRights() {
    const bool admin = session().isAdmin;
    // Administrators get every function enabled. Other users get only those that functionAvailable
    // allows for this module and action name.
    for (QAction* a : actions_) a->setEnabled(admin || functionAvailable(moduleId(), a->objectName()));
}

bool TfrmModuleControl::flowShown() const { return flow_ && stack_->currentWidget() == flow_; }

void TfrmModuleControl::chooseGroup(int tag) {
    group_ = tag;
    // Tags outside the button range still clear the centre and set group_, but no button is
    // checked.
    if (tag >= 0 && tag < groupButtons_.size()) groupButtons_[tag]->setChecked(true);
    for (QToolButton* b : centreButtons_) {
        // Every centre button is stripped of its previous action first, so buttons left over from
        // the last group neither show nor trigger anything.
        for (QAction* a : b->actions()) b->removeAction(a);
        b->setDefaultAction(nullptr);
        b->setText(QString());
        b->setIcon(QIcon());
        b->hide();
    }
    // Group 0 shows the flow diagram only when one exists; otherwise the grid of centre buttons is
    // shown.
    stack_->setCurrentWidget(flow_ && tag == 0 ? static_cast<QWidget*>(flow_) : centre_);
    int next = 0;
    for (QAction* a : actions_) {
        // Functions of the chosen group fill the buttons in catalogue order. Any beyond the
        // sixteenth are skipped and can only be reached through the page menu.
        if (a->data().toInt() != tag || next >= centreButtons_.size()) continue;
        QToolButton* b = centreButtons_[next++];
        b->setDefaultAction(a);
        b->show();
    }
}

void TfrmModuleControl::regenerateFunctions(Connection& account) {
    // The rename, the inserts and the delete all run inside t. An exception from any exec leaves
    // it uncommitted.
    Transaction t(account);
    const QVariantMap module{{QStringLiteral("m"), moduleId()}};
    // names move with positions: free them first so the unique pair never clashes
    account.exec(QStringLiteral("update tFunction set fActionName = '~' || fID where fModuleID = :m"), module);
    QStringList ids;
    int n = 0;
    for (QAction* a : actions_) {
        // IDs come from 1-based positions in actions_, so the third action always gets
        // functionId(moduleId(), 3), whatever its name.
        const int id = functionId(moduleId(), ++n);
        ids << QString::number(id);
        // The upsert updates only the listed columns, so other columns of an existing row are left
        // as they were.
        account.exec(QStringLiteral("insert into tFunction (fID, fModuleID, fActionName, fName, fRun) "
                                    "values (:id, :m, :action, :name, 1) "
                                    "on conflict (fID) do update set fModuleID = excluded.fModuleID, "
                                    "fActionName = excluded.fActionName, fName = excluded.fName, fRun = 1"),
                     {{QStringLiteral("id"), id},
                      {QStringLiteral("m"), moduleId()},
                      {QStringLiteral("action"), a->objectName()},
                      {QStringLiteral("name"), a->text()}});
    }
    // Rows of this module whose ID is not in the new list are removed. When the page has no
    // actions, the clause is dropped and every row of the module is deleted.
    account.exec(QStringLiteral("delete from tFunction where fModuleID = :m") +
                     (ids.isEmpty() ? QString() : QStringLiteral(" and fID not in (") + ids.join(u',') + u')'),
                 module);
    t.commit();
}

void TfrmModuleControl::closeEvent(QCloseEvent* event) {
    // the page frees the windows it opened: each asks its questions first
    if (!closeOwnedWindows(this)) {
        event->ignore();
        return;
    }
    TfrmMDIBase::closeEvent(event);
}

// Any ID outside 1 to 12 gives null.
TfrmModuleControl* createModulePage(int moduleId, QWidget* owner) {
    switch (moduleId) {
        case 1: return new TfrmMDISystem(owner);
        case 2: return new TfrmMDISell(owner);
        case 3: return new TfrmMDIPurchase(owner);
        case 4: return new TfrmMDIStock(owner);
        case 5: return new TfrmMDIBusinessFlow(owner);
        case 6: return new TfrmMDIMRP(owner);
        case 7: return new TfrmMDIProducePlanning(owner);
        case 8: return new TfrmMDIProduceFlow(owner);
        case 9: return new TfrmMDIFinance(owner);
        case 10: return new TfrmMDIReports(owner);
        case 11: return new TfrmMDIGuidanceQuery(owner);
        case 12: return new TfrmMDIAlarm(owner);
        default: return nullptr;
    }
}

}  // namespace tessor::client
