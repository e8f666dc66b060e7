#include "install/InstallRecovery.h"

#include "install/FolderSteps.h"
#include "install/InstallJournal.h"
#include "install/InstallLog.h"
#include "install/InstallMessages.h"
#include "install/InstalledVersions.h"
#include "install/PackageTable.h"
#include "install/TemporaryNames.h"
#include "install/platform/Platform.h"

#include <vector>

namespace quorw::install {

namespace {

// The steps of the completion report to the one message, not on their own.
class QuietHost final : public InstallHost {
public:
    explicit QuietHost(InstallHost& host) : host_(host) {}
    void ShowMessage(const std::string&) override {}
    void ProcessEvents() override { host_.ProcessEvents(); }
    bool Terminated() const override { return false; }
    void StepDone(InstallStep step) override { host_.StepDone(step); }

private:
    InstallHost& host_;
};

struct Completion {
    std::string message;
    bool installed = false; // the package is known to have ended with 0
};

void Require(const platform::Status& status)
{
    if (!status)
        throw platform::PlatformError(status.reason());
}

// A copy of the report that was being written when the updater died.
void RemoveTemporaryFilesIn(const platform::Path& folder)
{
    if (!platform::DirectoryExists(folder))
        return;
    for (const platform::Path& name : platform::FileNamesIn(folder))
        if (IsTemporaryName(platform::Utf8(name)))
            Require(platform::RemoveFile(folder / name));
}

Completion CompleteReportCarryOver(const JournalRecord& record, const platform::Path& packageFolder,
                                   const platform::Path& backupFolder, InstallHost& host)
{
    const std::string& key = record.version.key;
    const bool endedWithZero = record.step == JournalStep::CopyBack && record.exitCode.value_or(0) == 0;
    ReportFolderBackup backup{packageFolder, backupFolder, record.aside == AsideMode::Moved,
                              record.aside == AsideMode::Copied};
    // A package that made no folder of its own gets the old one back.
    const bool movesBack = backup.setAside && !platform::DirectoryExists(packageFolder);
    QuietHost quiet(host);
    const CarryOverResult carried =
        FinishReportFolderCarryOver(backup, RunOutcome::Ended, quiet, !endedWithZero);
    if (!carried.failureReason.empty())
        throw platform::PlatformError(carried.failureReason);

    if (movesBack)
        return {RecoveredFolderMovedBackMessage(key), false};
    if (carried.backupKept)
        return {RecoveredReportCarriedMessage(key, record.backupFolder), false};
    return {RecoveredInstallCompletedMessage(key, true), endedWithZero};
}

Completion Complete(const JournalRecord& record, const platform::Path& directory, InstallHost& host)
{
    const std::string& key = record.version.key;
    const platform::Path packageFolder = directory / key;
    const platform::Path backupFolder =
        record.backupFolder.empty() ? platform::Path() : directory / platform::PathFromUtf8(record.backupFolder);
    RemoveTemporaryFilesIn(packageFolder);

    switch (record.step) {
    case JournalStep::RemoveFolder:
        if (platform::SomethingStandsAt(packageFolder))
            Require(platform::DeleteTree(packageFolder));
        return {RecoveredFolderRemovedMessage(key), false};
    case JournalStep::SetAside:
        // The package has not run: the folder is the customer's as it was.
        if (!backupFolder.empty() && platform::DirectoryExists(backupFolder)) {
            if (!platform::SomethingStandsAt(packageFolder)) {
                Require(platform::MoveFileOrFolder(backupFolder, packageFolder));
                return {RecoveredFolderMovedBackMessage(key), false};
            }
            // Only the report's copy went there; the folder itself stayed.
            Require(platform::DeleteTree(backupFolder));
        }
        return {RecoveredNothingToMoveMessage(key), false};
    case JournalStep::Run:
    case JournalStep::CopyBack:
        if (record.aside == AsideMode::Moved || record.aside == AsideMode::Copied)
            return CompleteReportCarryOver(record, packageFolder, backupFolder, host);
        if (record.step == JournalStep::CopyBack && record.exitCode.value_or(0) == 0)
            return {RecoveredInstallCompletedMessage(key, false), true};
        return {RecoveredNothingToMoveMessage(key), false};
    }
    return {RecoveredNothingToMoveMessage(key), false};
}

void KeepRecords(const JournalRecord& record, const platform::Path& directory, const Completion& completion)
{
    InstallLogEntry entry;
    entry.key = record.version.key;
    entry.versionTime = record.version.time;
    entry.bytes = record.bytes;
    entry.exitCode = record.exitCode;
    if (completion.installed) {
        entry.result = "installed";
        entry.sha256Hex = record.sha256Hex;
        entry.reason = "completed at the next start after the updater was stopped";
    } else {
        entry.result = "failed";
        entry.reason = "the updater was stopped during the install; recovered at the next start";
    }
    try {
        if (completion.installed)
            RecordInstalledVersion(directory, {record.version, record.sha256Hex});
        InstallLog(directory).Append(entry);
    } catch (const platform::PlatformError&) {
        // The recovery itself is done; the message says so.
    }
}

RecoveryResult Tell(InstallHost& host, RecoveryResult result)
{
    host.ShowMessage(result.message);
    return result;
}

} // namespace

RecoveryResult RecoverUnfinishedInstall(InstallHost& host)
{
    const platform::Path directory = platform::CurrentDirectory();
    const InstallJournal journal(directory);
    if (!journal.Exists())
        return {};

    JournalRecord record;
    try {
        record = journal.Read();
    } catch (const JournalUnreadable& error) {
        return Tell(host, {RecoveryState::Unreadable, {}, JournalUnreadableMessage(error.what()), error.what()});
    }
    const std::string& key = record.version.key;
    if (record.process && platform::ProcessIsRunning(*record.process))
        return Tell(host, {RecoveryState::Deferred, key, RecoveryDeferredMessage(key), "the package still runs"});

    try {
        const Completion completion = Complete(record, directory, host);
        journal.Clear();
        KeepRecords(record, directory, completion);
        return Tell(host, {RecoveryState::Completed, key, completion.message, {}});
    } catch (const platform::PlatformError& error) {
        return Tell(host, {RecoveryState::Failed, key, RecoveryFailedMessage(key, error.what()), error.what()});
    }
}

} // namespace quorw::install
