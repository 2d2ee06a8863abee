#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <deque>

class QWidget;

// The file and folder dialogs of the server's windows, behind one seam so tests can
// answer them (as msg::Script does for message boxes).
namespace tessor::server::files {

// An existing file, or an empty string when the user cancels.
QString openFile(QWidget* parent, const QString& caption, const QString& dir, const QString& filter);
// A file to write; the caller asks before replacing an existing one.
QString saveFile(QWidget* parent, const QString& caption, const QString& path, const QString& filter);
// An existing folder (file-system folders only, nothing preselected).
QString folder(QWidget* parent, const QString& caption);

struct Asked {
    QString caption;
    QString dir;  // starting folder or proposed file
    QString filter;
};

// While a Script lives, no dialog is shown: each returns the next queued answer
// (an empty string, i.e. cancelled, when none is queued) and is recorded.
class Script {
public:
    Script();
    ~Script();
    Script(const Script&) = delete;
    Script& operator=(const Script&) = delete;

    Script& answer(const QString& path);
    const QList<Asked>& asked() const { return asked_; }
    QString take(const Asked& asked);

private:
    std::deque<QString> answers_;
    QList<Asked> asked_;
    Script* previous_;
};

}  // namespace tessor::server::files
