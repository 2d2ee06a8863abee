/*
 * Reads an INI file into a list of its lines and answers lookups and edits by scanning that list,
 * so comments, blank lines and order elsewhere survive a save. A section runs from its header to
 * the next header line; key lookups stay inside it and take the first matching line. load or the
 * constructor sets the path that save writes back to. The write goes through QSaveFile, so the
 * file is replaced only when commit succeeds.
 */
#include "database/ini.h"

#include <QFile>
#include <QSaveFile>

namespace tessor {

namespace {

// Only a trimmed line that starts with '[' and holds a ']' counts. Text after the ']' is ignored,
// so "[Db] ; note" is section Db.
bool isSectionLine(const QString& line, QString* name = nullptr) {
    const QString t = line.trimmed();
    if (!t.startsWith(u'[')) return false;
    const qsizetype close = t.indexOf(u']');
    if (close < 0) return false;
    if (name) *name = t.mid(1, close - 1).trimmed();
    return true;
}

// Lines starting with ';' or '#' are comments even when they hold '='. The value is everything
// after the first '=', so "List = a=b;c" has the value "a=b;c".
bool keyOf(const QString& line, QString* key, QString* value) {
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0) return false;
    const QString t = line.trimmed();
    if (t.startsWith(u';') || t.startsWith(u'#')) return false;
    *key = line.left(eq).trimmed();
    if (value) *value = line.mid(eq + 1).trimmed();
    return true;
}

}  // namespace

IniFile::IniFile(const QString& path) { load(path); }

bool IniFile::load(const QString& path) {
    path_ = path;
    lines_.clear();
    QFile f(path);
    // The path is kept even when reading fails, so a later setValue and save create the file.
    if (!f.open(QIODevice::ReadOnly)) return false;
    QString text = QString::fromUtf8(f.readAll());
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    lines_ = text.split(u'\n');
    // The empty piece after a final newline is dropped; save writes that newline back.
    if (!lines_.isEmpty() && lines_.last().isEmpty()) lines_.removeLast();
    return true;
}

bool IniFile::save() const {
    QSaveFile f(path_);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(lines_.join(u'\n').toUtf8());
    f.write("\n");
    return f.commit();
}

bool IniFile::saveAs(const QString& path) {
    path_ = path;
    return save();
}

qsizetype IniFile::findSection(const QString& section) const {
    QString name;
    for (qsizetype i = 0; i < lines_.size(); ++i)
        if (isSectionLine(lines_[i], &name) && name.compare(section, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

qsizetype IniFile::findKey(qsizetype sectionLine, const QString& key) const {
    QString k;
    for (qsizetype i = sectionLine + 1; i < lines_.size() && !isSectionLine(lines_[i]); ++i)
        if (keyOf(lines_[i], &k, nullptr) && k.compare(key, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

bool IniFile::contains(const QString& section, const QString& key) const {
    const qsizetype s = findSection(section);
    return s >= 0 && findKey(s, key) >= 0;
}

QString IniFile::value(const QString& section, const QString& key, const QString& defaultValue) const {
    const qsizetype s = findSection(section);
    if (s < 0) return defaultValue;
    const qsizetype k = findKey(s, key);
    if (k < 0) return defaultValue;
    QString name, value;
    keyOf(lines_[k], &name, &value);
    return value;
}

void IniFile::setValue(const QString& section, const QString& key, const QString& value) {
    qsizetype s = findSection(section);
    if (s < 0) {
        // A missing section is appended as a new header at the end of the file.
        lines_ << QLatin1Char('[') + section + QLatin1Char(']');
        s = lines_.size() - 1;
    }
    const qsizetype k = findKey(s, key);
    const QString line = key + QLatin1Char('=') + value;
    if (k >= 0) {
        // The whole line is replaced, so the key takes the spelling passed here.
        lines_[k] = line;
        return;
    }
    // A new key goes after the section's last non-blank line. With "[A]", "x=1", "", "[B]", the
    // scan stops at index 3, steps back over the blank line to 2, and y=2 lands before the blank
    // line.
    qsizetype insertAt = s + 1;
    while (insertAt < lines_.size() && !isSectionLine(lines_[insertAt])) ++insertAt;
    // keep blank lines that separate sections after the new key
    while (insertAt > s + 1 && lines_[insertAt - 1].trimmed().isEmpty()) --insertAt;
    lines_.insert(insertAt, line);
}

}  // namespace tessor
