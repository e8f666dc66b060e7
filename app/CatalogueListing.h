#pragma once

#include "catalogue/PgConnection.h"
#include "catalogue/Timestamp.h"

#include <QString>

#include <string>
#include <vector>

namespace quorw::app {

// One row of a listing: a version of the catalogue.
struct ListedVersion {
    QString key;
    catalogue::Timestamp dataVer; // travels back to the download unchanged

    // "YYYY-MM-DD HH:MM:SS.ffffff", as the install core records versions.
    std::string versionTime() const;
};

// The listings the window shows, read with the same SQL texts and in the
// catalogue's order. Throw CatalogueError with the server's text.
std::vector<ListedVersion> readLatestVersions(catalogue::PgConnection& connection);
std::vector<ListedVersion> readHistory(catalogue::PgConnection& connection, const QString& key);

} // namespace quorw::app
