#pragma once

#include <QString>

#include <optional>

namespace quorw::catalogue {

// Where the catalogue is: section [Catalogue] of UpdateQUORw.ini beside the
// executable. A key that is absent keeps its default.
struct CatalogueSettings {
    QString server = QStringLiteral("localhost");
    int port = 5432;
    QString database = QStringLiteral("quor_gen");
    QString username = QStringLiteral("quor");
    std::optional<QString> password; // none: libpq's password file applies
    QString sslMode = QStringLiteral("prefer");

    // Throws SettingsError naming the first setting that cannot be used.
    static CatalogueSettings fromIniFile(const QString& path);
};

// UpdateQUORw.ini in the executable's folder.
QString defaultSettingsFilePath();

} // namespace quorw::catalogue
