/*
 * Builds connection settings from the PG* environment variables, with fallbacks for unset ones,
 * for a named bench database, and finds bench packages by key.
 */
#include "bench/BenchDatabases.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace quorw::bench {

namespace {

QString environment(const char* name, const char* fallback)
{
    // An unset or empty variable takes the fallback, so PGPORT="" gives "5432".
    const char* value = std::getenv(name);
    return QString::fromLocal8Bit(value && *value ? value : fallback);
}

} // namespace

catalogue::CatalogueSettings settingsFromEnvironment(std::string_view database)
{
    catalogue::CatalogueSettings settings;
    settings.server = environment("PGHOST", "localhost");
    // Text that is not a number makes toInt() return 0.
    settings.port = environment("PGPORT", "5432").toInt();
    settings.username = environment("PGUSER", "postgres");
    settings.database = QString::fromUtf8(database.data(), static_cast<qsizetype>(database.size()));
    // PGPASSWORD is used whenever it is set, even when empty. When it is unset, the password keeps
    // its default from CatalogueSettings.
    if (const char* password = std::getenv("PGPASSWORD"))
        settings.password = QString::fromLocal8Bit(password);
    return settings;
}

const BenchPackage& findBenchPackage(std::string_view key)
{
    // A search over the keys by projection; the first package with an equal key is returned.
    const auto found = std::ranges::find(kBenchPackages, key, &BenchPackage::key);
    if (found == kBenchPackages.end())
        throw std::invalid_argument("not a bench package: " + std::string(key));
    return *found;
}

} // namespace quorw::bench
