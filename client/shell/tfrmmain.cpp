/*
 * The main window holds the multiple-document area where the launcher and the module pages live,
 * builds the system, module and help menus and the tool bar, and drives login, logout, putting the
 * book into effect and shutdown. Module actions are kept in moduleActions_ by module id (0 for the
 * launcher) and are enabled again for each session after every login. showModulePage reuses an
 * open page or creates one, and mergePageMenu puts the active page's menus in front of the help
 * menu. Every way out funnels into finish, which runs once: it closes the splash, shuts the data
 * module down and emits ended.
 */
#include "client/shell/tfrmmain.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>

#include "client/session/session.h"
#include "client/session/tdmclient.h"
#include "client/session/tfrmlogin.h"
#include "client/shell/catalogue.h"
#include "client/shell/pictures.h"
#include "client/shell/tfrmbase.h"
#include "client/shell/tfrmloading.h"
#include "client/shell/tfrmmaincontrol.h"
#include "client/shell/tfrmmodulecontrol.h"
#include "client/shell/windows.h"
#include "protocol/product.h"
#include "report/report.h"
#include "widgets/msgbox.h"

namespace tessor::client {

namespace {
// Set by the constructor and cleared by the destructor only when it still points at that object;
// instance() returns it.
TfrmMain* theMain = nullptr;
}

TfrmMain::TfrmMain(TdmClient& dm, QWidget* parent) : QMainWindow(parent), dm_(dm) {
    theMain = this;
    setObjectName(QStringLiteral("TfrmMain"));
    setWindowTitle(productTitle());
    resize(1100, 760);

    mdi_ = new QMdiArea(this);
    mdi_->setViewMode(QMdiArea::SubWindowView);
    mdi_->setBackground(QColor(0xdc, 0xe4, 0xec));
    setCentralWidget(mdi_);
    // Every change of the active sub-window rebuilds the merged menus, including a null window
    // when the last one closes.
    connect(mdi_, &QMdiArea::subWindowActivated, this, &TfrmMain::mergePageMenu);

    buildMenus();

    // status bar: fixed text, current user, current account book
    for (int i = 0; i < 3; ++i) {
        auto* l = new QLabel(this);
        // The first two panels get a 200 pixel minimum; the third gets 50 and stretch factor 1, so
        // it takes the rest of the bar.
        l->setMinimumWidth(i < 2 ? 200 : 50);
        panels_ << l;
        statusBar()->addWidget(l, i == 2 ? 1 : 0);
    }
    panels_[0]->setText(QStringLiteral(" 纺织服装企业管理系统"));
    // Nothing reconnects a lost link: the clerk sees it here for the rest of the run.
    linkPanel_ = new QLabel(this);
    linkPanel_->setStyleSheet(QStringLiteral("color: #b00000"));
    statusBar()->addPermanentWidget(linkPanel_);
    connect(&dm_, &TdmClient::linkLost, this,
            [this] { linkPanel_->setText(QStringLiteral(" 与服务端的连接已断开 ")); });

    // The login dialog is created once and reused by both login and logout.
    login_ = new TfrmLogin(dm_, this);
    // A disconnect request from the data module ends the run without the quit question.
    connect(&dm_, &TdmClient::disconnectRequested, this, &TfrmMain::endWithoutAsking);
}

TfrmMain::~TfrmMain() {
    // the frame's children go after this object: no menu merging on their way out
    disconnect(mdi_, nullptr, this, nullptr);
    if (theMain == this) theMain = nullptr;
}

TfrmMain* TfrmMain::instance() { return theMain; }

QAction* TfrmMain::makeAction(const QString& text, const QString& name) {
    auto* a = new QAction(text, this);
    a->setObjectName(name);
    return a;
}

void TfrmMain::buildMenus() {
    QStyle* st = style();
    acNewBook_ = makeAction(QStringLiteral("新建帐套"), QStringLiteral("acNewAccount"));
    acNewBook_->setShortcut(QKeySequence(QStringLiteral("Ctrl+N")));
    acNewBook_->setVisible(false);
    acTakeEffect_ = makeAction(QStringLiteral("启用帐套"), QStringLiteral("acTakeEffect"));
    acImport_ = makeAction(QStringLiteral("引入数据"), QStringLiteral("acImportData"));
    acChangePwd_ = makeAction(QStringLiteral("更改密码"), QStringLiteral("acChangePWD"));
    acChangePwd_->setIcon(st->standardIcon(QStyle::SP_DialogResetButton));
    acSendMessage_ = makeAction(QStringLiteral("发送消息..."), QStringLiteral("acSendMessage"));
    acSendMessage_->setIcon(st->standardIcon(QStyle::SP_MessageBoxInformation));
    acLogout_ = makeAction(QStringLiteral("注　　销"), QStringLiteral("acLogout"));
    acLogout_->setToolTip(QStringLiteral("注销"));
    acLogout_->setShortcut(QKeySequence(QStringLiteral("Ctrl+O")));
    acLogout_->setIcon(st->standardIcon(QStyle::SP_BrowserReload));
    acQuit_ = makeAction(QStringLiteral("退　　出"), QStringLiteral("acExit"));
    acQuit_->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    acQuit_->setIcon(st->standardIcon(QStyle::SP_DialogCloseButton));
    acHelp_ = makeAction(QStringLiteral("帮助"), QStringLiteral("acHelp"));
    acHelp_->setShortcut(QKeySequence(Qt::Key_F1));
    acAbout_ = makeAction(QStringLiteral("关于..."), QStringLiteral("acAbout"));
    acEmergency_ = makeAction(QStringLiteral("紧急按钮"), QStringLiteral("acEmergency"));
    acEmergency_->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+F12")));
    // This action is added to the window itself and to no menu, so its shortcut works while the
    // main window is active and is the only way to reach it.
    addAction(acEmergency_);

    connect(acTakeEffect_, &QAction::triggered, this, &TfrmMain::putIntoEffect);
    connect(acImport_, &QAction::triggered, this, [this] { openRegisteredDialog(QStringLiteral("TfrmImportAccountData"), this); });
    connect(acChangePwd_, &QAction::triggered, this, [this] { openRegisteredDialog(QStringLiteral("TfrmChangePWD"), this); });
    connect(acSendMessage_, &QAction::triggered, this, [this] { openRegisteredDialog(QStringLiteral("TfrmSendMessage"), this); });
    connect(acEmergency_, &QAction::triggered, this, [this] { openRegisteredDialog(QStringLiteral("TfrmBaseEmergy"), this); });
    connect(acLogout_, &QAction::triggered, this, &TfrmMain::logout);
    connect(acQuit_, &QAction::triggered, this, &TfrmMain::quit);
    connect(acAbout_, &QAction::triggered, this, [] { showSplash(); });

    QMenu* system = menuBar()->addMenu(QStringLiteral("系统管理"));
    system->addAction(acNewBook_);
    system->addAction(acTakeEffect_);
    system->addAction(acImport_);
    system->addSeparator();
    system->addAction(acChangePwd_);
    system->addAction(acSendMessage_);
    system->addSeparator();
    system->addAction(acLogout_);
    system->addAction(acQuit_);

    QMenu* modules = menuBar()->addMenu(QStringLiteral("模块管理"));
    QAction* main = makeAction(QStringLiteral("主控制台"), QStringLiteral("acMainControl"));
    main->setIcon(st->standardIcon(QStyle::SP_DesktopIcon));
    connect(main, &QAction::triggered, this, &TfrmMain::showLauncher);
    // Key 0 holds the launcher action; keys 1 to kModuleCount hold the catalogue pages by their
    // module id.
    moduleActions_.insert(0, main);
    modules->addAction(main);
    modules->addSeparator();
    for (const PageDef& p : pageCatalogue()) {
        QAction* a = makeAction(QString::fromUtf8(p.menuCaption), QString::fromLatin1(p.mainAction));
        a->setData(p.moduleId);
        a->setIcon(moduleIcon(p.moduleId));
        const int id = p.moduleId;
        connect(a, &QAction::triggered, this, [this, id] { showModulePage(id); });
        moduleActions_.insert(p.moduleId, a);
        modules->addAction(a);
    }

    helpMenu_ = menuBar()->addMenu(QStringLiteral("帮助"));
    helpMenu_->addAction(acHelp_);
    helpMenu_->addAction(acAbout_);

    // tool bar buttons carry short captions of their own
    QToolBar* bar = addToolBar(QStringLiteral("工具栏"));
    bar->setObjectName(QStringLiteral("ToolBar"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    const QList<QPair<QAction*, QString>> tools = {{main, QStringLiteral("主控制台")},
                                                   {acLogout_, QStringLiteral("注销")},
                                                   {acSendMessage_, QStringLiteral("发送消息")},
                                                   {acChangePwd_, QStringLiteral("更改密码")},
                                                   {acQuit_, QStringLiteral("退出")}};
    for (const auto& [target, text] : tools) {
        // Each tool bar button is a separate action with a short caption that forwards its trigger
        // to the menu action and mirrors its enabled state, so enabling or disabling the menu
        // action updates the button as well.
        QAction* proxy = bar->addAction(target->icon(), text);
        proxy->setEnabled(target->isEnabled());
        connect(proxy, &QAction::triggered, target, &QAction::trigger);
        connect(target, &QAction::enabledChanged, proxy, &QAction::setEnabled);
    }
}

QList<QAction*> TfrmMain::moduleActions() const {
    QList<QAction*> list;
    // The list runs in id order from 1; an id with no catalogue entry yields a null pointer
    // through value().
    for (int id = 1; id <= kModuleCount; ++id) list << moduleActions_.value(id);
    return list;
}

bool TfrmMain::login() {
    // Cancelling the first login ends the program.
    if (login_->exec() != QDialog::Accepted) {
        endWithoutAsking();
        return false;
    }
    afterLogin();
    return true;
}

void TfrmMain::afterLogin() {
    const Session& s = session();
    panels_[1]->setText(QStringLiteral(" 当前用户：") + s.userName);
    panels_[2]->setText(QStringLiteral(" 当前帐套：") + s.accountName);
    const QString company = dm_.settings().reportCompany;
    // The company name set for reports in the settings wins; only when it is empty does row 0's
    // fCompanyName from the data module's company info take its place.
    report::setCompanyName(!company.isEmpty() ? company
                                              : dm_.companyInfo().value(0, QStringLiteral("fCompanyName")).toString());
    applyModuleEnabling();
}

void TfrmMain::applyModuleEnabling() {
    const Session& s = session();
    for (int id = 1; id <= kModuleCount; ++id)
        moduleActions_.value(id)->setEnabled(s.accountInEffect && (s.isAdmin || moduleAvailable(id)));
    moduleActions_.value(1)->setEnabled(s.isAdmin || moduleAvailable(1));
    // Putting a book into effect and importing are for administrators, and only while the open
    // book is not yet in effect.
    acTakeEffect_->setEnabled(s.isAdmin && !s.accountInEffect);
    acImport_->setEnabled(s.isAdmin && !s.accountInEffect);
}

TfrmMainControl* TfrmMain::launcher() {
    // The launcher is created on first use, once, and its sub-window has no delete-on-close, so
    // the same launcher is reused for the rest of the run.
    if (!launcher_) {
        launcher_ = new TfrmMainControl(this, moduleActions());
        QMdiSubWindow* sub = mdi_->addSubWindow(launcher_);
        sub->setWindowIcon(moduleActions_.value(0)->icon());
        sub->showMaximized();
    }
    return launcher_;
}

void TfrmMain::showLauncher() {
    TfrmMainControl* l = launcher();
    // After addSubWindow, the launcher's parent widget is its QMdiSubWindow.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(l->parentWidget())) {
        sub->showMaximized();
        mdi_->setActiveSubWindow(sub);
    }
}

TfrmModuleControl* TfrmMain::modulePage(int moduleId) const {
    for (QMdiSubWindow* sub : mdi_->subWindowList()) {
        auto* page = qobject_cast<TfrmModuleControl*>(sub->widget());
        if (page && page->moduleId() == moduleId) return page;
    }
    return nullptr;
}

TfrmModuleControl* TfrmMain::showModulePage(int moduleId) {
    TfrmModuleControl* page = modulePage(moduleId);
    QMdiSubWindow* sub = nullptr;
    if (page) {
        sub = qobject_cast<QMdiSubWindow*>(page->parentWidget());
    } else {
        // The wait cursor covers only the creation; a null page returns null with nothing added to
        // the area.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        page = createModulePage(moduleId, this);
        QApplication::restoreOverrideCursor();
        if (!page) return nullptr;
        // A page asking for another module goes through that module's action, the same path a menu
        // click takes.
        connect(page, &TfrmModuleControl::showModuleRequested, this, [this](int id) {
            if (QAction* a = moduleActions_.value(id)) a->trigger();
        });
        sub = mdi_->addSubWindow(page);
        // Page sub-windows are freed when closed, unlike the launcher's.
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->setWindowIcon(moduleActions_.value(moduleId)->icon());
    }
    sub->showMaximized();
    mdi_->setActiveSubWindow(sub);
    // Called directly because activating a sub-window that is already active emits no
    // subWindowActivated.
    mergePageMenu(sub);
    return page;
}

void TfrmMain::mergePageMenu(QMdiSubWindow* window) {
    // The previous page's menus come out first, so the bar never holds menus from more than one
    // page.
    for (QAction* a : mergedMenus_) menuBar()->removeAction(a);
    mergedMenus_.clear();
    auto* page = window ? qobject_cast<TfrmModuleControl*>(window->widget()) : nullptr;
    if (!page) return;
    for (QMenu* m : page->pageMenus()) {
        // Each page menu goes in just before the help menu, which stays last.
        menuBar()->insertMenu(helpMenu_->menuAction(), m);
        mergedMenus_ << m->menuAction();
    }
}

bool TfrmMain::closeWorkingWindows() {
    // the pages first (each asks its windows), then windows owned by no page
    for (QMdiSubWindow* sub : mdi_->subWindowList())
        if (sub->widget() != launcher_ && !sub->close()) return false;
    return closeOwnedWindows(this);
}

void TfrmMain::logout() {
    if (!msg::warningOkCancel(this, QStringLiteral("您确定要注销吗?这样将关闭当前帐套!"))) return;
    // Logout stops if any window refuses to close.
    if (!closeWorkingWindows()) return;
    // nobody is logged in until the dialog says so
    panels_[1]->clear();
    panels_[2]->clear();
    // The order matters: the server is told of the logout, the login dialog requeries its lists,
    // then it runs again; cancelling it ends the program.
    dm_.sendLogout();
    login_->requery();
    if (login_->exec() != QDialog::Accepted) {
        endWithoutAsking();
        return;
    }
    afterLogin();
}

void TfrmMain::putIntoEffect() {
    if (!msg::warningOkCancel(this, QStringLiteral("你确定要启用当前帐套吗？"))) return;
    // Nothing happens when the open book is missing from the data module's list.
    if (dm_.accountBookRow(session().accountId) < 0) return;
    try {
        dm_.putIntoEffect(session().accountId);
    } catch (const DbError&) {
        msg::error(this, QStringLiteral("启用帐套失败！"));
        return;
    }
    session().accountInEffect = true;
    // After a successful change every module action is enabled and both pre-effect actions are
    // turned off.
    for (int id = 1; id <= kModuleCount; ++id) moduleActions_.value(id)->setEnabled(true);
    acTakeEffect_->setEnabled(false);
    acImport_->setEnabled(false);
}

void TfrmMain::quit() {
    QMdiSubWindow* active = mdi_->activeSubWindow();
    // With more than one sub-window and a page active, Quit closes only that page; with just the
    // launcher, or with no page active, it closes the main window.
    if (mdi_->subWindowList().size() > 1 && active && active->widget() != launcher_) {
        active->close();
        return;
    }
    close();
}

void TfrmMain::endWithoutAsking() {
    // The flag is set before close() so that closeEvent skips the question and the window check.
    closeWithoutAsking_ = true;
    // A disconnect that comes while the login dialog is open closes that dialog too.
    if (login_->isVisible()) login_->reject();
    close();
    // closeEvent may already have run finish; its finished_ flag makes this second call do
    // nothing.
    finish();
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    if (!closeWithoutAsking_) {
        // Cancelling the question, or any window that refuses to close, keeps the program running.
        if (!msg::okCancel(this, QStringLiteral("您确定退出当前系统吗?")) || !closeWorkingWindows()) {
            event->ignore();
            return;
        }
    }
    event->accept();
    finish();
}

void TfrmMain::finish() {
    // finished_ lets the shutdown steps run once however many paths reach here.
    if (finished_) return;
    finished_ = true;
    closeSplash();
    dm_.shutDown();
    Q_EMIT ended();
}

}  // namespace tessor::client
