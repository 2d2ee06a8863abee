/*
 * Base for the server dialogs: Enter moves focus between fields, and each dialog is centred on its
 * first show only, so later shows keep it where it was moved.
 */
#include "server/admin/tfrmserverbase.h"

#include "widgets/enterfocus.h"

namespace tessor::server {

TfrmServerBase::TfrmServerBase(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("基类"));
    installEnterMovesFocus(this);
}

void TfrmServerBase::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!centred_) {
        centred_ = true;
        centreOnScreen(this);
    }
}

}  // namespace tessor::server
