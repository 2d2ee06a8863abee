/*
 * Sends the server's file and folder dialogs through one place. While a Script is active, each
 * call records what was asked and returns the Script's next queued answer instead of showing a
 * dialog.
 */
#include "server/admin/filechooser.h"

#include <QFileDialog>

namespace tessor::server::files {

namespace {
Script* active = nullptr;
}

QString openFile(QWidget* parent, const QString& caption, const QString& dir, const QString& filter) {
    if (active) return active->take({caption, dir, filter});
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString saveFile(QWidget* parent, const QString& caption, const QString& path, const QString& filter) {
    if (active) return active->take({caption, path, filter});
    return QFileDialog::getSaveFileName(parent, caption, path, filter, nullptr, QFileDialog::DontConfirmOverwrite);
}

QString folder(QWidget* parent, const QString& caption) {
    if (active) return active->take({caption, {}, {}});
    return QFileDialog::getExistingDirectory(parent, caption, QString(), QFileDialog::ShowDirsOnly);
}

// Scripts nest: each one restores the Script that was active before it when it is destroyed, so
// they must end in reverse order of creation.
Script::Script() : previous_(active) { active = this; }
Script::~Script() { active = previous_; }

Script& Script::answer(const QString& path) {
    answers_.push_back(path);
    return *this;
}

QString Script::take(const Asked& asked) {
    asked_.append(asked);
    if (answers_.empty()) return {};
    QString a = answers_.front();
    answers_.pop_front();
    return a;
}

}  // namespace tessor::server::files
