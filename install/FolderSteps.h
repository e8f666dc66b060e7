#pragma once

#include "install/InstallHost.h"
#include "install/PackageRun.h"
#include "install/platform/Platform.h"

#include <string>
#include <string_view>

namespace quorw::install {

inline constexpr std::string_view kFolderRemovalFailedMessage = "Nu pot sterge folderul!!!";
inline constexpr std::string_view kCarriedReportFileName = "Rv_Customer_Billing.rav";

// Removes a folder with everything in it. A removal that breaks down is
// reported to the user and fails; a missing folder fails quietly.
platform::Status DeleteFolderTree(const platform::Path& folder, InstallHost& host);

// The date text made fit for a folder name: path separators become '.'.
std::string backupDateText(std::string_view shortDateText);

// The package folder set aside before a report package runs.
struct ReportFolderBackup {
    platform::Path packageFolder;
    platform::Path backupFolder; // named once, before the run
    bool setAside = false;       // the package folder now lives at backupFolder
    // The folder could not be moved (a file in it is in use): the customer's
    // report file alone was copied to backupFolder.
    bool reportCopiedAside = false;
};

// Names the backup folder of the package folder `key` of the program
// directory: key + "_" + date. A folder of that name left by an earlier
// update is never touched; this update's backup then takes the first free
// name with "_2", "_3", ... appended. Moves nothing.
ReportFolderBackup nameReportFolderBackup(std::string_view key, std::string_view shortDateText);

// First half of the carry-over: moves the package folder to the backup name.
// When no package folder exists (first install), nothing is set aside; when
// it cannot be moved, its report file is copied to the backup folder instead.
// `reason` receives the system's words for a move or copy that failed.
void setReportFolderAside(ReportFolderBackup& backup, std::string* reason = nullptr);

// Both of the above.
ReportFolderBackup setReportFolderAside(std::string_view key, std::string_view shortDateText);

struct CarryOverResult {
    bool movedBack = false;    // the old package folder is in its place again
    bool backupKept = false;   // the backup folder is still there
    std::string failureReason; // the system's words for a step that failed
};

// Second half, after the run. Ended: the customer's report file goes back into
// the new package folder (through a temporary file, flushed and renamed) and
// the backup is removed once nothing of the customer's lives only there,
// unless `keepBackup` (the package failed); a package that made no folder
// gets the old one back. FailedToStart or Busy: the package folder is moved
// back. interrupted (the application closes while the package may still
// write): the backup stays where it is.
CarryOverResult finishReportFolderCarryOver(const ReportFolderBackup& backup, RunOutcome outcome,
                                            InstallHost& host, bool keepBackup = false);

} // namespace quorw::install
