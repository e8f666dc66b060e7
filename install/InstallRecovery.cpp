/*
 * Finishes, at start, a self-extracting install that the journal shows was cut off.
 * recoverUnfinishedInstall reads the journal, waits while the recorded package process still runs,
 * and otherwise has complete() undo or finish the step the journal names. Only after that succeeds
 * is the journal cleared, so a failure leaves it for the next start. The log and installed
 * versions are then written by keepRecords, and exactly one message is shown through tell.
 */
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
    // Carry-over helpers show nothing on their own; the single message comes from tell.
    void ShowMessage(const std::string&) override {}
    void ProcessMessages() override { host_.ProcessMessages(); }
    // No close request is ever reported, so a carry-over is never cut short halfway.
    bool Terminated() const override { return false; }
    void stepDone(InstallStep step) override { host_.stepDone(step); }

private:
    InstallHost& host_;
};

// The message to show and whether the recovery counts as an install.
struct Completion {
    std::string message;
    bool installed = false; // the package is known to have ended with 0
};

// A copy of the report that was being written when the updater died.
void removeTemporaryFilesIn(const platform::Path& folder)
{
    // A missing package folder has nothing to clean; the first failure thrown here turns the whole
    // recovery into Failed with the journal kept.
    if (!platform::directoryExists(folder))
        return;
    if (const std::vector<std::string> failures = removeStaleTemporaryFiles(folder); !failures.empty())
        throw platform::PlatformError(failures.front());
}

Completion completeReportCarryOver(const JournalRecord& record, const platform::Path& packageFolder,
                                   const platform::Path& backupFolder, InstallHost& host)
{
    const std::string& key = record.version.key;
    // A missing exit code counts as 0; a CopyBack record with code 2, or any Run record, gives
    // false, so the carry-over is finished as for a failed package.
    const bool endedWithZero = record.step == JournalStep::CopyBack && record.exitCode.value_or(0) == 0;
    // The backup is rebuilt from the journal: Moved and Copied set the two flags, Unknown and None
    // set neither.
    ReportFolderBackup backup{packageFolder, backupFolder, record.aside == AsideMode::Moved,
                              record.aside == AsideMode::Copied};
    QuietHost quiet(host);
    const CarryOverResult carried =
        finishReportFolderCarryOver(backup, RunOutcome::Ended, quiet, !endedWithZero);
    // A carry-over failure becomes a PlatformError so the caller reports Failed and keeps the
    // journal.
    if (!carried.failureReason.empty())
        throw platform::PlatformError(carried.failureReason);

    // A package that made no folder of its own got the old one back.
    if (carried.movedBack)
        return {recoveredFolderMovedBackMessage(key), false};
    // Checked after movedBack: a kept backup means the report was carried but the old folder stays
    // under its dated name.
    if (carried.backupKept)
        return {recoveredReportCarriedMessage(key, record.backupFolder), false};
    // Only here can a carry-over count as installed, and only for a package known to have ended
    // with 0.
    return {recoveredInstallCompletedMessage(key, true), endedWithZero};
}

Completion complete(const JournalRecord& record, const platform::Path& directory, InstallHost& host)
{
    const std::string& key = record.version.key;
    const platform::Path packageFolder = directory / key;
    // An empty Path marks a journal that names no backup; the SetAside case tests it with empty().
    const platform::Path backupFolder =
        record.backupFolder.empty() ? platform::Path() : directory / platform::pathFromUtf8(record.backupFolder);
    // A leftover temporary report copy is removed before any step is settled.
    removeTemporaryFilesIn(packageFolder);

    switch (record.step) {
    case JournalStep::RemoveFolder:
        // Whatever the interrupted removal left is deleted; the package never ran, so this is
        // never an install.
        if (platform::somethingStandsAt(packageFolder))
            platform::deleteTree(packageFolder).orThrow();
        return {recoveredFolderRemovedMessage(key), false};
    case JournalStep::SetAside:
        // The package has not run: the folder is the customer's as it was.
        if (!backupFolder.empty() && platform::directoryExists(backupFolder)) {
            // No package folder means the move went through, so the backup is moved back.
            if (!platform::somethingStandsAt(packageFolder)) {
                platform::moveFileOrFolder(backupFolder, packageFolder).orThrow();
                return {recoveredFolderMovedBackMessage(key), false};
            }
            // Only the report's copy went there; the folder itself stayed.
            platform::deleteTree(backupFolder).orThrow();
        }
        return {recoveredNothingToMoveMessage(key), false};
    case JournalStep::Run:
    case JournalStep::CopyBack:
        // Unknown and None mean no folder was set aside, so there is nothing to carry over.
        if (record.aside == AsideMode::Moved || record.aside == AsideMode::Copied)
            return completeReportCarryOver(record, packageFolder, backupFolder, host);
        // Without a carry-over, only a CopyBack record with exit code 0 counts as installed.
        if (record.step == JournalStep::CopyBack && record.exitCode.value_or(0) == 0)
            return {recoveredInstallCompletedMessage(key, false), true};
        return {recoveredNothingToMoveMessage(key), false};
    }
    // Reached only for a step value outside the enum.
    return {recoveredNothingToMoveMessage(key), false};
}

void keepRecords(const JournalRecord& record, const platform::Path& directory, const Completion& completion)
{
    InstallLogEntry entry;
    entry.key = record.version.key;
    entry.versionTime = record.version.time;
    entry.bytes = record.bytes;
    entry.exitCode = record.exitCode;
    // Only an install that counts gets the hash and a reason saying it was completed; both kinds
    // keep the journal's bytes and exit code.
    if (completion.installed) {
        entry.result = "installed";
        entry.sha256Hex = record.sha256Hex;
        entry.reason = "completed at the next start after the updater was stopped";
    } else {
        entry.result = "failed";
        entry.reason = "the updater was stopped during the install; recovered at the next start";
    }
    // One try covers both writes, so a failing installed-versions write also skips the log line.
    try {
        if (completion.installed)
            recordInstalledVersion(directory, {record.version, record.sha256Hex});
        InstallLog(directory).append(entry);
    } catch (const platform::PlatformError&) {
        // The recovery itself is done; the message says so.
    }
}

RecoveryResult tell(InstallHost& host, RecoveryResult result)
{
    host.ShowMessage(result.message);
    return result;
}

} // namespace

RecoveryResult recoverUnfinishedInstall(InstallHost& host)
{
    const platform::Path directory = platform::currentDirectory();
    const InstallJournal journal(directory);
    // No journal: an empty result and no message.
    if (!journal.exists())
        return {};

    JournalRecord record;
    try {
        record = journal.read();
    } catch (const JournalUnreadable& error) {
        // An unreadable journal is left in place and no key is known.
        return tell(host, {RecoveryState::Unreadable, {}, journalUnreadableMessage(error.what()), error.what()});
    }
    const std::string& key = record.version.key;
    // A recorded package still running defers the recovery with the journal untouched; a record
    // with no process goes on at once.
    if (record.process && platform::processIsRunning(*record.process))
        return tell(host, {RecoveryState::Deferred, key, recoveryDeferredMessage(key), "the package still runs"});

    try {
        const Completion completion = complete(record, directory, host);
        // If clearing fails, the folders are already settled but the result is Failed, and the
        // next start repeats complete() from the same journal.
        journal.clear();
        keepRecords(record, directory, completion);
        return tell(host, {RecoveryState::Completed, key, completion.message, {}});
    } catch (const platform::PlatformError& error) {
        return tell(host, {RecoveryState::Failed, key, recoveryFailedMessage(key, error.what()), error.what()});
    }
}

} // namespace quorw::install
