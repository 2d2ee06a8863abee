#pragma once

#include <QHash>
#include <QMainWindow>
#include <QPointer>

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;

namespace tessor::client {

class TdmClient;
class TfrmLogin;
class TfrmMainControl;
class TfrmModuleControl;

// The main window: a multiple-document frame with the system, module and help menus,
// a tool bar and a status bar. It runs the login, shows the launcher and the module
// pages, enables the modules by the user's rights, and ends the run.
class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMain(TdmClient& dm, QWidget* parent = nullptr);
    ~TfrmMain() override;
    static TfrmMain* instance();

    // Shows the login dialog modally. On OK applies the module enabling and returns
    // true; on Cancel ends the run without asking and returns false.
    bool login();
    TfrmMainControl* launcher();  // created on first use
    TfrmLogin* loginDialog() const { return login_; }
    QMdiArea* mdiArea() const { return mdi_; }

    // Module actions by module ID (0: "主控制台").
    QAction* moduleAction(int moduleId) const { return moduleActions_.value(moduleId); }
    QList<QAction*> moduleActions() const;  // 1 … 12
    QAction* takeEffectAction() const { return acTakeEffect_; }
    QAction* importAction() const { return acImport_; }
    QAction* logoutAction() const { return acLogout_; }
    QAction* quitAction() const { return acQuit_; }
    QLabel* statusPanel(int index) const { return panels_.value(index); }
    QLabel* linkPanel() const { return linkPanel_; }

    // Shows the page of a module (one per class), creating it on first use.
    TfrmModuleControl* showModulePage(int moduleId);
    TfrmModuleControl* modulePage(int moduleId) const;  // an open page or null
    void applyModuleEnabling();

    void logout();        // "注　　销"
    void putIntoEffect(); // "启用帐套"
    void quit();          // "退　　出"
    // Closes without the question and ends the run (login cancelled, "Disconnect").
    void endWithoutAsking();
    bool closesWithoutAsking() const { return closeWithoutAsking_; }

Q_SIGNALS:
    // The run is over: the program should end.
    void ended();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QAction* makeAction(const QString& text, const QString& name);
    void buildMenus();
    void afterLogin();
    void showLauncher();
    void mergePageMenu(QMdiSubWindow* window);
    bool closeWorkingWindows();
    void finish();

    TdmClient& dm_;
    QMdiArea* mdi_;
    TfrmLogin* login_;
    QPointer<TfrmMainControl> launcher_;
    QHash<int, QAction*> moduleActions_;
    QAction* acNewBook_ = nullptr;
    QAction* acTakeEffect_ = nullptr;
    QAction* acImport_ = nullptr;
    QAction* acChangePwd_ = nullptr;
    QAction* acSendMessage_ = nullptr;
    QAction* acLogout_ = nullptr;
    QAction* acQuit_ = nullptr;
    QAction* acHelp_ = nullptr;
    QAction* acAbout_ = nullptr;
    QAction* acEmergency_ = nullptr;
    QMenu* helpMenu_ = nullptr;
    QList<QAction*> mergedMenus_;
    QList<QLabel*> panels_;
    QLabel* linkPanel_ = nullptr;
    bool closeWithoutAsking_ = false;
    bool finished_ = false;
};

}  // namespace tessor::client
