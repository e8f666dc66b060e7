#include "FolderSteps.h"

#include <algorithm>

namespace quorw::install {

namespace {

// A backup name is only ever taken when nothing at all stands there: the
// rename will not replace even a dangling link, and a backup that was never
// made lets the package overwrite the customer's report.
bool NameIsFree(const platform::Path& path)
{
    return !platform::SomethingStandsAt(path);
}

constexpr int kMaxBackupSuffix = 1000;

// The package would run over a folder that stayed in place and overwrite the
// customer's report file; a copy of that one file keeps it.
bool CopyReportAside(const ReportFolderBackup& backup)
{
    const std::string reportName(kCarriedReportFileName);
    const platform::Path report = backup.packageFolder / reportName;
    if (!platform::FileExists(report) || !platform::MakeDirectory(backup.backupFolder))
        return false;
    if (platform::CopyFileReplacing(report, backup.backupFolder / reportName))
        return true;
    platform::DeleteTree(backup.backupFolder);
    return false;
}

} // namespace

bool DeleteFolderTree(const platform::Path& folder, InstallHost& host)
{
    try {
        return platform::DeleteTree(folder);
    } catch (const platform::PlatformError&) {
        host.ShowMessage(std::string(kFolderRemovalFailedMessage));
        return false;
    }
}

std::string BackupDateText(std::string_view shortDateText)
{
    std::string text(shortDateText);
    // ':' only separates on Windows (a drive); elsewhere it is a plain character.
    constexpr bool colonSeparates = platform::Path::preferred_separator == '\\';
    std::ranges::replace_if(
        text,
        [](char c) { return c == '/' || c == '\\' || (colonSeparates && c == ':'); },
        '.');
    return text;
}

ReportFolderBackup SetReportFolderAside(std::string_view key, std::string_view shortDateText)
{
    const platform::Path directory = platform::CurrentDirectory();
    const std::string baseName = std::string(key) + "_" + BackupDateText(shortDateText);

    ReportFolderBackup backup;
    backup.packageFolder = directory / std::string(key);
    backup.backupFolder = directory / baseName;
    for (int suffix = 2; !NameIsFree(backup.backupFolder); ++suffix) {
        if (suffix > kMaxBackupSuffix)
            return backup;
        backup.backupFolder = directory / (baseName + "_" + std::to_string(suffix));
    }
    if (platform::DirectoryExists(backup.packageFolder)) {
        backup.setAside = platform::MoveFileOrFolder(backup.packageFolder, backup.backupFolder);
        if (!backup.setAside)
            backup.reportCopiedAside = CopyReportAside(backup);
    }
    return backup;
}

void FinishReportFolderCarryOver(const ReportFolderBackup& backup, RunOutcome outcome,
                                 InstallHost& host)
{
    if (!backup.setAside && !backup.reportCopiedAside)
        return;
    switch (outcome) {
    case RunOutcome::Ended: {
        // A package that made no folder of its own leaves the old one in use.
        if (backup.setAside && !platform::DirectoryExists(backup.packageFolder)) {
            platform::MoveFileOrFolder(backup.backupFolder, backup.packageFolder);
            return;
        }
        const std::string reportName(kCarriedReportFileName);
        const platform::Path savedReport = backup.backupFolder / reportName;
        const bool reportSafe =
            !platform::FileExists(savedReport)
            || platform::CopyFileReplacing(savedReport, backup.packageFolder / reportName);
        if (reportSafe)
            DeleteFolderTree(backup.backupFolder, host);
        return;
    }
    case RunOutcome::FailedToStart:
    case RunOutcome::Busy:
        if (backup.setAside)
            platform::MoveFileOrFolder(backup.backupFolder, backup.packageFolder);
        else // nothing ran over the folder that stayed: its report file is intact
            DeleteFolderTree(backup.backupFolder, host);
        return;
    case RunOutcome::Interrupted:
        return;
    }
}

} // namespace quorw::install
