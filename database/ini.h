#pragma once

#include <QString>
#include <QStringList>

namespace tessor {

// INI files with Windows semantics: section and key names compare
// case-insensitively, a value is the raw text after the first '=' with the
// surrounding blanks removed (commas and semicolons are part of it).
// Writing keeps every other line of the file as it was.
class IniFile {
public:
    IniFile() = default;
    explicit IniFile(const QString& path);

    bool load(const QString& path);  // false when the file cannot be read (empty then)
    bool save() const;               // writes back to the path it was loaded from
    bool saveAs(const QString& path);

    QString path() const { return path_; }
    bool contains(const QString& section, const QString& key) const;
    QString value(const QString& section, const QString& key, const QString& defaultValue = {}) const;
    void setValue(const QString& section, const QString& key, const QString& value);

private:
    qsizetype findSection(const QString& section) const;
    qsizetype findKey(qsizetype sectionLine, const QString& key) const;

    QString path_;
    QStringList lines_;
};

}  // namespace tessor
