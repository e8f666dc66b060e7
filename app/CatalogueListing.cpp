/*
 * Reads the catalogue's version listings into ListedVersion rows. Each public reader prepares a
 * PgQuery with its SQL text and parameter. readRows then runs the query and copies the aplicatie
 * and data_ver columns of every record, in the order the query returns them.
 */
#include "app/CatalogueListing.h"

#include "catalogue/CatalogueQueries.h"
#include "catalogue/PgQuery.h"
#include "install/PackageVersion.h"

namespace quorw::app {

namespace {

std::vector<ListedVersion> readRows(catalogue::PgQuery& query)
{
    query.open();
    // The field accessors are made after open(), once the result has its columns, and are read
    // again at each cursor position in the loop.
    const catalogue::PgField aplicatie(query, QStringLiteral("aplicatie"));
    const catalogue::PgField dataVer(query, QStringLiteral("data_ver"));
    std::vector<ListedVersion> rows;
    rows.reserve(std::size_t(query.recordCount()));
    for (query.first(); !query.eof(); query.next())
        rows.push_back({aplicatie.asString(), dataVer.asTimestamp()});
    query.close();
    return rows;
}

} // namespace

std::string ListedVersion::versionTime() const
{
    // The timestamp's text as the server sent it, put into the install core's form so it compares
    // with recorded installed versions.
    return install::canonicalVersionTime(dataVer.serverText);
}

std::vector<ListedVersion> readLatestVersions(catalogue::PgConnection& connection)
{
    catalogue::PgQuery query(connection);
    query.setSql(catalogue::kLatestVersionsSql);
    return readRows(query);
}

std::vector<ListedVersion> readHistory(catalogue::PgConnection& connection, const QString& key)
{
    catalogue::PgQuery query(connection);
    query.setSql(catalogue::kHistorySql);
    query.setParam(QStringLiteral("p_aplicatie"), key);
    return readRows(query);
}

} // namespace quorw::app
