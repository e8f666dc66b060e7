#include "catalogue/UpdaterSettings.h"

#include "catalogue/IniFile.h"

namespace quorw::catalogue {

UpdaterSettings UpdaterSettings::fromIniFile(const QString& path)
{
    const IniFile ini = IniFile::read(path);
    UpdaterSettings settings;
    settings.catalogue = CatalogueSettings::fromIni(ini);
    if (const auto keys = ini.value(QStringLiteral("Integrity"), QStringLiteral("PublicKeys")))
        settings.publicKeys = PublicKeyRing::fromSetting(*keys, ini.fileName());
    return settings;
}

} // namespace quorw::catalogue
