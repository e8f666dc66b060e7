#pragma once

#include "InstallHost.h"
#include "PackageRun.h"
#include "platform/Platform.h"

#include <string>
#include <string_view>

namespace quorw::install {

inline constexpr std::string_view kFolderRemovalFailedMessage = "Nu pot sterge folderul!!!";
inline constexpr std::string_view kCarriedReportFileName = "Rv_Customer_Billing.rav";

// Removes a folder with everything in it. A removal that breaks down is
// reported to the user and gives false; a missing folder gives false quietly.
bool DeleteFolderTree(const platform::Path& folder, InstallHost& host);

// The date text made fit for a folder name: path separators become '.'.
std::string BackupDateText(std::string_view shortDateText);

// The package folder set aside before a report package runs.
struct ReportFolderBackup {
    platform::Path packageFolder;
    platform::Path backupFolder; // named once, before the run
    bool setAside = false;       // the package folder now lives at backupFolder
    // The folder could not be moved (a file in it is in use): the customer's
    // report file alone was copied to backupFolder.
    bool reportCopiedAside = false;
};

// First half of the carry-over: moves the package folder `key` of the program
// directory to key + "_" + date. A folder of that name left by an earlier
// update is never touched; this update's backup then takes the first free
// name with "_2", "_3", ... appended. When no package folder exists (first
// install), nothing is set aside; when it cannot be moved, its report file is
// copied to the backup folder instead.
ReportFolderBackup SetReportFolderAside(std::string_view key, std::string_view shortDateText);

// Second half, after the run. Ended: the customer's report file goes back into
// the new package folder and the backup is removed once nothing of the
// customer's lives only there; a package that made no folder gets the old one
// back. FailedToStart or Busy: the package folder is
// moved back. Interrupted (the application closes while the package may still
// write): the backup stays where it is.
void FinishReportFolderCarryOver(const ReportFolderBackup& backup, RunOutcome outcome,
                                 InstallHost& host);

} // namespace quorw::install
