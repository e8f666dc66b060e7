#pragma once

#include "catalogue/CatalogueSettings.h"
#include "catalogue/PublicKeyRing.h"

#include <QString>

namespace quorw::catalogue {

// Everything UpdateQUORw.ini says: where the catalogue is ([Catalogue]) and
// the vendor's keys a package must be signed with ([Integrity] PublicKeys;
// none: packages are not checked).
struct UpdaterSettings {
    CatalogueSettings catalogue;
    PublicKeyRing publicKeys;

    // Throws SettingsError naming the first setting that cannot be used.
    static UpdaterSettings fromIniFile(const QString& path);
};

} // namespace quorw::catalogue
