#pragma once

#include <QString>

#include <optional>

namespace quorw::catalogue {

class IniFile;

// Where the catalogue is: section [Catalogue] of UpdateQUORw.ini beside the
// executable. A key that is absent keeps its default. `server` may list
// several hosts separated by commas; the first that answers serves.
struct CatalogueSettings {
    QString server = QStringLiteral("localhost");
    int port = 5432;
    QString database = QStringLiteral("quor_gen");
    QString username = QStringLiteral("quor");
    std::optional<QString> password; // none: libpq's password file applies
    QString sslMode = QStringLiteral("prefer");

    // Throws SettingsError naming the first setting that cannot be used, or
    // the file when it cannot be read (IniFile::read).
    static CatalogueSettings fromIniFile(const QString& path);
    static CatalogueSettings fromIni(const IniFile& ini);
};

// UpdateQUORw.ini in the executable's folder.
QString defaultSettingsFilePath();

} // namespace quorw::catalogue
