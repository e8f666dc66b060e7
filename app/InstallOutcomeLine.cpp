/*
 * Builds the one line a command-line install prints: a result word, the key, the ISO version time,
 * then the text the user would have been told and a reason in brackets. isFailure decides which
 * statuses count towards the "not everything installed" exit code.
 */
#include "app/InstallOutcomeLine.h"

#include "app/SingleLineText.h"
#include "app/VersionTimeText.h"

namespace quorw::app {

namespace {

std::string_view resultWord(install::InstallStatus status)
{
    switch (status) {
    case install::InstallStatus::Installed:
        return "installed";
    case install::InstallStatus::NotInPackageTable:
        return "skipped";
    case install::InstallStatus::Refused:
        return "refused";
    case install::InstallStatus::Failed:
        return "failed";
    case install::InstallStatus::Cancelled:
        return "cancelled";
    }
    // Reached only for a value outside the listed statuses, which is reported as failed.
    return "failed";
}

std::string explanation(const install::InstallResult& result, const std::vector<std::string>& messages)
{
    switch (result.status) {
    case install::InstallStatus::NotInPackageTable:
        return "not a package this updater installs";
    case install::InstallStatus::Cancelled:
        return "stopped before the package was in place; the old module stays";
    default:
        break;
    }
    // Other statuses join the user's messages with single spaces, skipping the completion message:
    // {"A", completion, "B"} gives "A B".
    std::string told;
    for (const std::string& message : messages) {
        if (message == install::kCompletionMessage)
            continue;
        told += (told.empty() ? "" : " ") + message;
    }
    return told;
}

} // namespace

std::string installOutcomeLine(std::string_view key, std::string_view versionTime,
                               const install::InstallResult& result, const std::vector<std::string>& messages)
{
    std::string line = std::string(resultWord(result.status)) + " " + std::string(key) + " "
                     + isoVersionTime(versionTime);
    const std::string told = explanation(result, messages);
    if (!told.empty())
        line += ": " + told;
    // An installed line always carries the byte count, as "(1024 bytes)" or "(1024 bytes;
    // reason)"; otherwise the reason is bracketed only when it is not a skip and the told text
    // does not already contain it.
    if (result.status == install::InstallStatus::Installed)
        line += " (" + std::to_string(result.bytes) + " bytes" + (result.reason.empty() ? "" : "; " + result.reason) + ")";
    else if (!result.reason.empty() && result.status != install::InstallStatus::NotInPackageTable
             && told.find(result.reason) == std::string::npos)
        line += " (" + result.reason + ")";
    return singleLine(line);
}

bool isFailure(install::InstallStatus status)
{
    // A skipped package counts as success, like an installed one; refused, failed and cancelled do
    // not.
    return status != install::InstallStatus::Installed && status != install::InstallStatus::NotInPackageTable;
}

} // namespace quorw::app
