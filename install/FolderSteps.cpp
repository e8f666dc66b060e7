#include "install/FolderSteps.h"

#include "install/DurableFiles.h"
#include "install/FailureReasons.h"

#include <algorithm>

namespace quorw::install {

namespace {

// A backup name is only ever taken when nothing at all stands there: the
// rename will not replace even a dangling link, and a backup that was never
// made lets the package overwrite the customer's report.
bool nameIsFree(const platform::Path& path)
{
    return !platform::somethingStandsAt(path);
}

constexpr int kMaxBackupSuffix = 1000;

// The package would run over a folder that stayed in place and overwrite the
// customer's report file; a copy of that one file keeps it.
platform::Status copyReportAside(const ReportFolderBackup& backup)
{
    const std::string reportName(kCarriedReportFileName);
    const platform::Path report = backup.packageFolder / reportName;
    if (!platform::fileExists(report))
        return platform::Status::failed(platform::utf8(report) + ": no report file to keep");
    if (platform::Status made = platform::makeDirectory(backup.backupFolder); !made)
        return made;
    platform::Status copied = platform::copyFileReplacing(report, backup.backupFolder / reportName);
    if (!copied) {
        try {
            platform::deleteTree(backup.backupFolder);
        } catch (const platform::PlatformError&) {
        }
    }
    return copied;
}

void note(std::string* reasons, const platform::Status& status)
{
    if (!status && reasons != nullptr)
        addReason(*reasons, status.reason());
}

} // namespace

platform::Status DeleteFolderTree(const platform::Path& folder, InstallHost& host)
{
    try {
        return platform::deleteTree(folder);
    } catch (const platform::PlatformError& error) {
        host.ShowMessage(std::string(kFolderRemovalFailedMessage));
        return platform::Status::failed(error.what());
    }
}

std::string backupDateText(std::string_view shortDateText)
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

ReportFolderBackup nameReportFolderBackup(std::string_view key, std::string_view shortDateText)
{
    const platform::Path directory = platform::currentDirectory();
    const std::string baseName = std::string(key) + "_" + backupDateText(shortDateText);

    ReportFolderBackup backup;
    backup.packageFolder = directory / std::string(key);
    backup.backupFolder = directory / platform::pathFromUtf8(baseName);
    for (int suffix = 2; !nameIsFree(backup.backupFolder); ++suffix) {
        if (suffix > kMaxBackupSuffix) {
            backup.backupFolder.clear();
            return backup;
        }
        backup.backupFolder = directory / platform::pathFromUtf8(baseName + "_" + std::to_string(suffix));
    }
    return backup;
}

void setReportFolderAside(ReportFolderBackup& backup, std::string* reason)
{
    if (backup.backupFolder.empty() || !platform::directoryExists(backup.packageFolder))
        return;
    const platform::Status moved = platform::moveFileOrFolder(backup.packageFolder, backup.backupFolder);
    backup.setAside = static_cast<bool>(moved);
    if (backup.setAside)
        return;
    note(reason, moved);
    const platform::Status copied = copyReportAside(backup);
    backup.reportCopiedAside = static_cast<bool>(copied);
    note(reason, copied);
}

ReportFolderBackup setReportFolderAside(std::string_view key, std::string_view shortDateText)
{
    ReportFolderBackup backup = nameReportFolderBackup(key, shortDateText);
    setReportFolderAside(backup);
    return backup;
}

CarryOverResult finishReportFolderCarryOver(const ReportFolderBackup& backup, RunOutcome outcome,
                                            InstallHost& host, bool keepBackup)
{
    CarryOverResult result;
    if (!backup.setAside && !backup.reportCopiedAside)
        return result;
    const auto moveBack = [&] {
        const platform::Status moved = platform::moveFileOrFolder(backup.backupFolder, backup.packageFolder);
        result.movedBack = static_cast<bool>(moved);
        note(&result.failureReason, moved);
    };
    switch (outcome) {
    case RunOutcome::Ended: {
        // A package that made no folder of its own leaves the old one in use.
        if (backup.setAside && !platform::directoryExists(backup.packageFolder)) {
            moveBack();
            break;
        }
        const std::string reportName(kCarriedReportFileName);
        const platform::Path savedReport = backup.backupFolder / reportName;
        bool reportSafe = !platform::fileExists(savedReport);
        if (!reportSafe) {
            try {
                copyFileAtomically(savedReport, backup.packageFolder / reportName,
                                   [&] { host.stepDone(InstallStep::ReportCopyWritten); });
                reportSafe = true;
                host.stepDone(InstallStep::ReportCarriedOver);
            } catch (const platform::PlatformError& error) {
                addReason(result.failureReason, error.what());
            }
        }
        if (reportSafe && !keepBackup)
            note(&result.failureReason, DeleteFolderTree(backup.backupFolder, host));
        break;
    }
    case RunOutcome::FailedToStart:
    case RunOutcome::Busy:
        if (backup.setAside)
            moveBack();
        else // nothing ran over the folder that stayed: its report file is intact
            note(&result.failureReason, DeleteFolderTree(backup.backupFolder, host));
        break;
    case RunOutcome::Interrupted:
        break;
    }
    result.backupKept = platform::directoryExists(backup.backupFolder);
    return result;
}

} // namespace quorw::install
