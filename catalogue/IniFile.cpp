/*
 * Reads a settings file into an ordered list of (section, key, raw value) entries and answers
 * lookups from the end of that list. read turns a missing file into an empty IniFile, turns any
 * other open or read failure into a SettingsError, and otherwise hands the bytes to parse. parse
 * stores values undecoded, so UTF-8 is checked in value, and only for the keys that are actually
 * asked for.
 */
#include "catalogue/IniFile.h"

#include "catalogue/CatalogueError.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <filesystem>
#include <system_error>

namespace quorw::catalogue {

namespace {

// "text" with \" and \\ in it; anything else, an unclosed quote or text after
// the closing one included, is the value as written.
QByteArray unquoted(const QByteArray& written)
{
    // For example, "a\"b" (quotes included) yields a"b. A backslash before any other character is
    // kept together with that character.
    if (written.size() < 2 || written.front() != '"')
        return written;
    QByteArray text;
    for (qsizetype i = 1; i < written.size(); ++i) {
        const char c = written[i];
        if (c == '\\' && i + 1 < written.size() && (written[i + 1] == '"' || written[i + 1] == '\\')) {
            text += written[++i];
        } else if (c == '"') {
            // The closing quote must be the last character. In "ab"x the whole text is kept as
            // written.
            return i == written.size() - 1 ? text : written;
        } else {
            text += c;
        }
    }
    return written;
}

bool missing(const QString& path)
{
    std::error_code error;
    const auto status = std::filesystem::status(std::filesystem::path(path.toStdU16String()), error);
    // Only a path that is definitely absent counts as missing. Any other status, such as a folder
    // that cannot be searched, gives a different type and leads to the error below.
    return status.type() == std::filesystem::file_type::not_found;
}

} // namespace

IniFile::IniFile(QString path) : path_(std::move(path)) {}

IniFile IniFile::read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // A folder that cannot be searched hides the file without its being
        // absent: that is reported, not taken for "no settings".
        if (missing(path))
            return IniFile(path);
        throw SettingsError(
            QStringLiteral("Fisierul %1 nu poate fi citit: %2.").arg(path, file.errorString()).toStdString());
    }
    const QByteArray text = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw SettingsError(
            QStringLiteral("Fisierul %1 nu poate fi citit: %2.").arg(path, file.errorString()).toStdString());
    return parse(text, path);
}

IniFile IniFile::parse(const QByteArray& text, const QString& path)
{
    IniFile ini(path);
    QString section = QStringLiteral("General");
    // A leading UTF-8 byte order mark is dropped, so it does not become part of the first key or
    // section name.
    const QByteArray bom("\xEF\xBB\xBF");
    const QByteArray body = text.startsWith(bom) ? text.mid(bom.size()) : text;
    int number = 0;
    for (const QByteArray& raw : body.split('\n')) {
        // Every line is counted, including blank and comment lines, so the number in an error
        // message is the file's 1-based line number.
        ++number;
        // Trimming also removes the '\r' of CRLF line endings.
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.front() == ';' || line.front() == '#')
            continue;
        // "[]" is not a section. It falls through to the key check below and throws because it has
        // no key.
        if (line.front() == '[' && line.back() == ']' && line.size() > 2) {
            section = QString::fromUtf8(line.mid(1, line.size() - 2).trimmed());
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        // A line with no '=', or with '=' as its first character (such as "=x"), has no key and is
        // rejected.
        const QByteArray key = equals > 0 ? line.left(equals).trimmed() : QByteArray();
        if (key.isEmpty())
            throw SettingsError(
                QStringLiteral("Fisierul %1 nu poate fi citit: linia %2 nu are formatul unui fisier .ini.")
                    .arg(path)
                    .arg(number)
                    .toStdString());
        ini.entries_.push_back({section, QString::fromUtf8(key), unquoted(line.mid(equals + 1).trimmed())});
    }
    return ini;
}

std::optional<QString> IniFile::value(const QString& section, const QString& key) const
{
    // Searching from the end makes a repeated key's last line win.
    for (auto entry = entries_.rbegin(); entry != entries_.rend(); ++entry) {
        if (entry->section.compare(section, Qt::CaseInsensitive) != 0
            || entry->key.compare(key, Qt::CaseInsensitive) != 0)
            continue;
        // A fresh stateless decoder is used on each call, so an error seen for one value never
        // carries over to another.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = utf8.decode(entry->value);
        if (utf8.hasError())
            throw SettingsError(QStringLiteral("Setarea %1 din %2 nu este text UTF-8.").arg(key, fileName()).toStdString());
        return text;
    }
    return std::nullopt;
}

QString IniFile::fileName() const { return QFileInfo(path_).fileName(); }

} // namespace quorw::catalogue
