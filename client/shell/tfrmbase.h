#pragma once

#include <QDialog>

#include "client/session/session.h"

namespace tessor::client {

// The base of every client window but the main window, the login dialog and the
// splash window. It keeps the module ID and action name of the page function that
// opened it (0 and empty when opened without one), so the window can look up its
// rights. It stays on top of its owner's window, opens centred on the screen, is freed
// when closed, and moves the focus on with Enter while key preview is on.
class TfrmBase : public QDialog {
    Q_OBJECT
public:
    explicit TfrmBase(QWidget* owner, const QString& actionName = {}, int moduleId = 0);
    ~TfrmBase() override;

    int moduleId() const { return moduleId_; }
    const QString& actionName() const { return actionName_; }
    // The rights of this window by the lookup rule (administrators hold every right).
    Rights rights() const { return rightsFor(moduleId_, actionName_); }

    // On by default; a window that needs Enter inside a memo turns it off.
    bool keyPreview() const { return keyPreview_; }
    void setKeyPreview(bool on) { keyPreview_ = on; }
    // Whether Enter in `focused` moves the focus to the next control: text edits
    // (one-line and multi-line), combo boxes and date/time editors; a control whose
    // property kKeepEnter is true keeps its Enter; editors inside grids are left to the grid.
    virtual bool enterMovesFocus(QWidget* focused) const;
    // Moves the focus to the next control in tab order (what Enter does).
    void focusNextControl() { focusNextPrevChild(true); }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    int moduleId_;
    QString actionName_;
    bool keyPreview_ = true;
    bool centred_ = false;
};

// A module page or the launcher: a maximized child window of the main window's
// multiple-document area, shown when created.
class TfrmMDIBase : public TfrmBase {
    Q_OBJECT
public:
    TfrmMDIBase(QWidget* owner, int moduleId);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;  // Escape does not close a page
};

}  // namespace tessor::client
