#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace tessor::server {

struct ServerSettings;

// Where received-message lists are saved: the MessageFolder of server.ini, else a
// "messages" folder in the user's application data folder.
QString messageFolder(const ServerSettings& settings);

// Writes the lines as a new file in `folder` named by `now` ("yyyy-MM-dd-hhmmss.log",
// with "-2", "-3", … added when that name is taken), never replacing a file.
// Returns its path; on failure an empty string and the reason in `error`.
QString saveMessageList(const QStringList& lines, const QString& folder, const QDateTime& now, QString* error);

// The lines of a saved list (UTF-8, or GBK from older lists). False, with the
// reason in `error`, when the file cannot be read.
bool loadMessageList(const QString& path, QStringList* lines, QString* error);

}  // namespace tessor::server
