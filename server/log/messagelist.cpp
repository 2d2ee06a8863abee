/*
 * Saves and loads received-message lists as plain text files, one line of text per list line.
 * saveMessageList writes UTF-8 under a new name made from the time, and never overwrites a file;
 * loadMessageList reads UTF-8, or GBK when the bytes are not valid UTF-8. A list saved here
 * therefore loads back as the same lines.
 */
#include "server/log/messagelist.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QStringDecoder>

#include "protocol/gbk.h"
#include "server/session/serversettings.h"

namespace tessor::server {

QString messageFolder(const ServerSettings& settings) {
    // A value made only of spaces counts as unset, and the trimmed value is the one used.
    if (!settings.messageFolder.trimmed().isEmpty()) return settings.messageFolder.trimmed();
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("messages"));
}

QString saveMessageList(const QStringList& lines, const QString& folder, const QDateTime& now, QString* error) {
    QDir dir(folder);
    // Making "." inside the folder creates the folder and any missing parents; an existing folder
    // passes.
    if (!dir.mkpath(QStringLiteral("."))) {
        if (error) *error = QStringLiteral("无法建立文件夹: ") + QDir::toNativeSeparators(folder);
        return {};
    }
    QByteArray text;
    // Every line, the last one included, gets its '\n', so an empty list writes an empty file.
    for (const QString& line : lines) text += line.toUtf8() + '\n';
    const QString stem = now.toString(QStringLiteral("yyyy-MM-dd-hhmmss"));
    // Tries stem.log, then stem-2.log, and so on up to stem-999.log: 999 names for one second.
    for (int n = 1; n < 1000; ++n) {
        const QString name = n == 1 ? stem + QStringLiteral(".log") : QStringLiteral("%1-%2.log").arg(stem).arg(n);
        QFile file(dir.filePath(name));
        // NewOnly: an existing file (another save in the same second) is never replaced
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            // When the name is taken, the next number is tried; any other open failure ends the
            // save.
            if (file.exists()) continue;
            if (error) *error = file.errorString() + QStringLiteral(": ") + QDir::toNativeSeparators(file.fileName());
            return {};
        }
        if (file.write(text) != text.size() || !file.flush()) {
            if (error) *error = file.errorString() + QStringLiteral(": ") + QDir::toNativeSeparators(file.fileName());
            file.close();
            // The partly written file is removed, so no cut-off list stays under that name.
            file.remove();
            return {};
        }
        return file.fileName();
    }
    if (error) *error = QStringLiteral("文件名已用完: ") + stem;
    return {};
}

// `lines` must not be null and is set only on success; `error` may be null.
bool loadMessageList(const QString& path, QStringList* lines, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) *error = file.errorString() + QStringLiteral(": ") + QDir::toNativeSeparators(path);
        return false;
    }
    const QByteArray bytes = file.readAll();
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    // One bad UTF-8 sequence anywhere makes the whole file decode as GBK.
    if (utf8.hasError()) text = protocol::fromGbk(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList result = text.split(u'\n');
    // each line ends with a line break: nothing follows the last one
    if (!result.isEmpty() && result.last().isEmpty()) result.removeLast();
    *lines = result;
    return true;
}

}  // namespace tessor::server
