#pragma once

#include <QList>

#include "client/shell/tfrmbase.h"

class QAction;
class QLabel;
class QToolButton;

namespace tessor::client {

class PictureBackground;

// The module launcher: a picture page with one button per module, bound to the main
// window's module actions (same captions, pictures and enabled state). It cannot be
// closed.
class TfrmMainControl : public TfrmMDIBase {
    Q_OBJECT
public:
    TfrmMainControl(QWidget* owner, const QList<QAction*>& moduleActions);

    QList<QToolButton*> moduleButtons() const { return buttons_; }
    static QString editionText();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    PictureBackground* top_;
    PictureBackground* body_;
    QList<QToolButton*> buttons_;
};

}  // namespace tessor::client
