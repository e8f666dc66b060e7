#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quorw::install {

// The texts the install core shows beyond those of the download run
// (InstallPackage.h) and the package run (PackageRun.h).

inline constexpr std::string_view kAlreadyRunningMessage = "UpdateQUORw ruleaza deja in acest folder!";

// A package that ended with a non-zero exit code. `keptBackupFolder` names
// the old package folder kept under its dated name, "" when there is none.
std::string packageExitCodeMessage(std::string_view key, std::uint32_t exitCode,
                                   std::string_view keptBackupFolder);

// An install of a self-extracting package while an interrupted one has not
// been completed yet.
std::string unfinishedInstallPendingMessage(std::string_view key);

// The program directory could not be locked for another reason than another
// updater holding it.
std::string lockFailedMessage(std::string_view reason);

// Recovery at start: the one message that says which package was recovered
// and how.
std::string recoveredFolderMovedBackMessage(std::string_view key);
std::string recoveredReportCarriedMessage(std::string_view key, std::string_view keptBackupFolder);
std::string recoveredInstallCompletedMessage(std::string_view key, bool reportCarried);
std::string recoveredFolderRemovedMessage(std::string_view key);
std::string recoveredNothingToMoveMessage(std::string_view key);
std::string recoveryDeferredMessage(std::string_view key);
std::string recoveryFailedMessage(std::string_view key, std::string_view reason);
std::string journalUnreadableMessage(std::string_view reason);

} // namespace quorw::install
