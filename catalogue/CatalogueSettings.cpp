/*
 * Builds CatalogueSettings from the [Catalogue] section of an INI file. It starts from the
 * struct's defaults and overwrites only the keys that are present. Each present value is checked
 * on its own, and the first unusable one stops the read with a SettingsError that names the file
 * and quotes the raw text.
 */
#include "catalogue/CatalogueSettings.h"

#include "catalogue/CatalogueError.h"
#include "catalogue/IniFile.h"

#include <QCoreApplication>
#include <QStringList>

namespace quorw::catalogue {

namespace {

// These are the only SslMode values accepted. fromIni trims and lowercases the written value
// before comparing, so "Require " is read as "require".
const QStringList kSslModes{QStringLiteral("disable"),   QStringLiteral("allow"),
                            QStringLiteral("prefer"),    QStringLiteral("require"),
                            QStringLiteral("verify-ca"), QStringLiteral("verify-full")};

// libpq takes a host list as written, blanks included; a blank entry would
// quietly mean its built-in default host.
QString hostList(const QString& written, const QString& fileName)
{
    // A single entry is only trimmed and returned as it is. Only a list of two or more entries has
    // each entry trimmed and required to be non-empty, so " a , b " becomes "a,b" while "a,,b"
    // throws.
    QStringList hosts = written.split(u',');
    if (hosts.size() == 1)
        return written.trimmed();
    for (QString& host : hosts) {
        host = host.trimmed();
        if (host.isEmpty())
            throw SettingsError(
                QStringLiteral("Setarea Server din %1 are un server fara nume in lista: \"%2\"")
                    .arg(fileName, written)
                    .toStdString());
    }
    return hosts.join(u',');
}

} // namespace

CatalogueSettings CatalogueSettings::fromIniFile(const QString& path)
{
    return fromIni(IniFile::read(path));
}

CatalogueSettings CatalogueSettings::fromIni(const IniFile& ini)
{
    CatalogueSettings settings;
    const QString fileName = ini.fileName();
    // Every key is looked up in [Catalogue], using IniFile's case-insensitive matching of section
    // and key, and the last line for that key wins.
    const auto read = [&ini](const char* key) { return ini.value(QStringLiteral("Catalogue"), QString::fromLatin1(key)); };

    if (auto v = read("Server"))
        settings.server = hostList(*v, fileName);
    if (auto v = read("Port")) {
        bool ok = false;
        // The value is trimmed first, so " 5433 " is accepted. "0", "70000" and "54x" all throw.
        const int port = v->trimmed().toInt(&ok);
        if (!ok || port < 1 || port > 65535)
            throw SettingsError(
                QStringLiteral("Setarea Port din %1 nu este un numar intre 1 si 65535: \"%2\"")
                    .arg(fileName, *v)
                    .toStdString());
        settings.port = port;
    }
    if (auto v = read("Database"))
        settings.database = *v;
    if (auto v = read("Username"))
        settings.username = *v;
    // A "Password=" line with nothing after it leaves password unset, so it is not stored as an
    // empty string.
    if (auto v = read("Password"); v && !v->isEmpty())
        settings.password = *v;
    if (auto v = read("SslMode")) {
        const QString mode = v->trimmed().toLower();
        if (!kSslModes.contains(mode))
            throw SettingsError(QStringLiteral("Setarea SslMode din %1 nu este una dintre %2: \"%3\"")
                                    .arg(fileName, kSslModes.join(QStringLiteral(", ")), *v)
                                    .toStdString());
        settings.sslMode = mode;
    }
    return settings;
}

QString defaultSettingsFilePath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/UpdateQUORw.ini");
}

} // namespace quorw::catalogue
