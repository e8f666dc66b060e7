#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace quorw::catalogue {

// A settings file as its owner wrote it: "[Section]" lines, "key=value" lines
// and whole-line comments starting with ';' or '#'. Section and key names are
// compared without regard to case. A value keeps every character as written
// except the blanks around it; one that is wholly enclosed in double quotes
// reads as the text between them, where \" stands for " and \\ for \ (every
// other backslash stays). Keys above the first section belong to [General].
class IniFile {
public:
    // A file that does not exist reads as empty. Throws SettingsError when it
    // exists but cannot be read, or when a line is none of the kinds above.
    static IniFile read(const QString& path);
    // The same for text already read; `path` only names the file in messages.
    static IniFile parse(const QByteArray& text, const QString& path);

    // The value of the key's last line in the section; nullopt when there is
    // none. Throws SettingsError when the value is not UTF-8 text.
    std::optional<QString> value(const QString& section, const QString& key) const;

    // The file's name without its folder, as messages name it.
    QString fileName() const;

private:
    struct Entry {
        QString section;
        QString key;
        QByteArray value; // unquoted, still UTF-8
    };

    explicit IniFile(QString path);

    QString path_;
    std::vector<Entry> entries_;
};

} // namespace quorw::catalogue
