#pragma once

#include "install/InstallPackage.h"

#include <string>
#include <string_view>
#include <vector>

namespace quorw::app {

// An install's one line of output: "installed", "refused", "failed",
// "cancelled" or "skipped", the key, the version time (ISO 8601), then what
// the user would have been told and, in brackets, the reason in the
// system's, the catalogue's or the check's own words.
std::string installOutcomeLine(std::string_view key, std::string_view versionTime,
                               const install::InstallResult& result, const std::vector<std::string>& messages);

// Whether the outcome makes the command end with "not everything installed".
bool isFailure(install::InstallStatus status);

} // namespace quorw::app
