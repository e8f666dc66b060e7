#include "install/FolderSteps.h"

#include "install/DurableFiles.h"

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
platform::Status CopyReportAside(const ReportFolderBackup& backup)
{
    const std::string reportName(kCarriedReportFileName);
    const platform::Path report = backup.packageFolder / reportName;
    if (!platform::FileExists(report))
        return platform::Status::Failed(platform::Utf8(report) + ": no report file to keep");
    if (platform::Status made = platform::MakeDirectory(backup.backupFolder); !made)
        return made;
    platform::Status copied = platform::CopyFileReplacing(report, backup.backupFolder / reportName);
    if (!copied) {
        try {
            platform::DeleteTree(backup.backupFolder);
        } catch (const platform::PlatformError&) {
        }
    }
    return copied;
}

void Note(std::string* reasons, const platform::Status& status)
{
    if (status || reasons == nullptr)
        return;
    if (!reasons->empty())
        *reasons += "; ";
    *reasons += status.reason();
}

} // namespace

platform::Status DeleteFolderTree(const platform::Path& folder, InstallHost& host)
{
    try {
        return platform::DeleteTree(folder);
    } catch (const platform::PlatformError& error) {
        host.ShowMessage(std::string(kFolderRemovalFailedMessage));
        return platform::Status::Failed(error.what());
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

ReportFolderBackup NameReportFolderBackup(std::string_view key, std::string_view shortDateText)
{
    const platform::Path directory = platform::CurrentDirectory();
    const std::string baseName = std::string(key) + "_" + BackupDateText(shortDateText);

    ReportFolderBackup backup;
    backup.packageFolder = directory / std::string(key);
    backup.backupFolder = directory / platform::PathFromUtf8(baseName);
    for (int suffix = 2; !NameIsFree(backup.backupFolder); ++suffix) {
        if (suffix > kMaxBackupSuffix) {
            backup.backupFolder.clear();
            return backup;
        }
        backup.backupFolder = directory / platform::PathFromUtf8(baseName + "_" + std::to_string(suffix));
    }
    return backup;
}

void SetReportFolderAside(ReportFolderBackup& backup, std::string* reason)
{
    if (backup.backupFolder.empty() || !platform::DirectoryExists(backup.packageFolder))
        return;
    const platform::Status moved = platform::MoveFileOrFolder(backup.packageFolder, backup.backupFolder);
    backup.setAside = static_cast<bool>(moved);
    if (backup.setAside)
        return;
    Note(reason, moved);
    const platform::Status copied = CopyReportAside(backup);
    backup.reportCopiedAside = static_cast<bool>(copied);
    Note(reason, copied);
}

ReportFolderBackup SetReportFolderAside(std::string_view key, std::string_view shortDateText)
{
    ReportFolderBackup backup = NameReportFolderBackup(key, shortDateText);
    SetReportFolderAside(backup);
    return backup;
}

CarryOverResult FinishReportFolderCarryOver(const ReportFolderBackup& backup, RunOutcome outcome,
                                            InstallHost& host, bool keepBackup)
{
    CarryOverResult result;
    if (!backup.setAside && !backup.reportCopiedAside)
        return result;
    const auto moveBack = [&] {
        Note(&result.failureReason, platform::MoveFileOrFolder(backup.backupFolder, backup.packageFolder));
    };
    switch (outcome) {
    case RunOutcome::Ended: {
        // A package that made no folder of its own leaves the old one in use.
        if (backup.setAside && !platform::DirectoryExists(backup.packageFolder)) {
            moveBack();
            break;
        }
        const std::string reportName(kCarriedReportFileName);
        const platform::Path savedReport = backup.backupFolder / reportName;
        bool reportSafe = !platform::FileExists(savedReport);
        if (!reportSafe) {
            try {
                CopyFileAtomically(savedReport, backup.packageFolder / reportName,
                                   [&] { host.StepDone(InstallStep::ReportCopyWritten); });
                reportSafe = true;
                host.StepDone(InstallStep::ReportCarriedOver);
            } catch (const platform::PlatformError& error) {
                Note(&result.failureReason, platform::Status::Failed(error.what()));
            }
        }
        if (reportSafe && !keepBackup)
            Note(&result.failureReason, DeleteFolderTree(backup.backupFolder, host));
        break;
    }
    case RunOutcome::FailedToStart:
    case RunOutcome::Busy:
        if (backup.setAside)
            moveBack();
        else // nothing ran over the folder that stayed: its report file is intact
            Note(&result.failureReason, DeleteFolderTree(backup.backupFolder, host));
        break;
    case RunOutcome::Interrupted:
        break;
    }
    result.backupKept = platform::DirectoryExists(backup.backupFolder);
    return result;
}

} // namespace quorw::install
