/*
 * Chooses which listed versions the command line installs, each paired with the time recorded as
 * installed for its key, or nullopt when there is none. outdatedPackages keeps a version only if
 * its key is in the package table, its target file exists in the program directory, and its
 * recorded time is missing or older. everyListedVersion keeps every version unfiltered. Both keep
 * listing order.
 */
#include "app/UpdateSelection.h"

#include "install/PackageTable.h"

namespace quorw::app {

std::optional<std::string> installedVersionTime(const install::InstalledVersions& installed, const QString& key)
{
    // A key with no installed record gives nullopt, which both selections treat as "unknown".
    if (const install::InstalledVersion* version = installed.find(key.toStdString()))
        return version->version.time;
    return std::nullopt;
}

std::vector<PlannedInstall> outdatedPackages(const std::vector<ListedVersion>& latest,
                                             const install::InstalledVersions& installed,
                                             const platform::Path& programDirectory)
{
    std::vector<PlannedInstall> chosen;
    for (const ListedVersion& version : latest) {
        // Keys that the package table does not know are skipped, whatever their version.
        const install::PackageEntry* entry = install::FindPackage(version.key.toStdString());
        if (!entry)
            continue;
        // The entry's name begins with the separator of the platform it was written for.
        const std::string_view fileName = entry->targetFileName.substr(1);
        // A package whose file is not in the program directory is not added by --update.
        if (!platform::fileExists(programDirectory / platform::pathFromUtf8(fileName)))
            continue;
        // Both times are "YYYY-MM-DD HH:MM:SS.ffffff", so text order is time order.
        std::optional<std::string> recorded = installedVersionTime(installed, version.key);
        // For example, recorded "2026-03-08 10:15:30.123456" against listed "2026-03-09
        // 08:00:00.000000" compares "08" < "09", so the version is kept. An equal or later
        // recorded time skips it, and no record keeps it.
        if (recorded && *recorded >= version.versionTime())
            continue;
        chosen.push_back({version, std::move(recorded)});
    }
    return chosen;
}

std::vector<PlannedInstall> everyListedVersion(const std::vector<ListedVersion>& latest,
                                               const install::InstalledVersions& installed)
{
    std::vector<PlannedInstall> chosen;
    for (const ListedVersion& version : latest)
        chosen.push_back({version, installedVersionTime(installed, version.key)});
    return chosen;
}

} // namespace quorw::app
