#pragma once

#include "app/CatalogueListing.h"
#include "install/InstalledVersions.h"
#include "install/platform/Platform.h"

#include <optional>
#include <string>
#include <vector>

namespace quorw::app {

// A version the command line is about to install, with the version of its
// key recorded as installed (nullopt: unknown).
struct PlannedInstall {
    ListedVersion version;
    std::optional<std::string> installed;
};

std::optional<std::string> installedVersionTime(const install::InstalledVersions& installed, const QString& key);

// --update: of the latest versions, those of packages this updater installs
// whose target file is in `programDirectory` and whose recorded version is
// older or unknown, in listing order.
std::vector<PlannedInstall> outdatedPackages(const std::vector<ListedVersion>& latest,
                                             const install::InstalledVersions& installed,
                                             const platform::Path& programDirectory);

// --update --all: every listed version, as the window's select-all run takes them.
std::vector<PlannedInstall> everyListedVersion(const std::vector<ListedVersion>& latest,
                                               const install::InstalledVersions& installed);

} // namespace quorw::app
