#include "install/InstallPackage.h"

#include "install/FailureReasons.h"
#include "install/FolderSteps.h"
#include "install/InstallJournal.h"
#include "install/InstallLog.h"
#include "install/InstallMessages.h"
#include "install/InstalledVersions.h"
#include "install/PackageFileReplacement.h"
#include "install/PackageRun.h"
#include "install/PackageTable.h"
#include "install/platform/Platform.h"

#include <chrono>
#include <exception>
#include <stdexcept>
#include <string>

namespace quorw::install {

namespace {

// A self-extracting install while an interrupted one is not complete: its
// journal must not be overwritten.
class UnfinishedInstallPending : public PackageNotDelivered {
public:
    using PackageNotDelivered::PackageNotDelivered;
};

struct StepsOutcome {
    bool installed = true;
    std::optional<std::uint32_t> exitCode;
    std::string reason;      // why not installed, or what failed on the side
    std::string exitMessage; // shown in place of the completion message
};

bool runsThePackage(InstallKind kind)
{
    return kind != InstallKind::PlainReplacement;
}

void refuseWhileAnInstallIsUnfinished(const InstallJournal& journal)
{
    if (!journal.exists())
        return;
    const std::string reason = "an interrupted install is not complete (" + platform::utf8(journal.path()) + ")";
    try {
        throw UnfinishedInstallPending(unfinishedInstallPendingMessage(journal.read().version.key), reason);
    } catch (const JournalUnreadable& error) {
        throw UnfinishedInstallPending(journalUnreadableMessage(error.what()), reason + ": " + error.what());
    }
}

// The steps of a self-extracting kind after the package file is written, each
// recorded in the journal before it begins.
class JournalledRun {
public:
    JournalledRun(const PackageEntry& entry, JournalRecord record, InstallHost& host)
        : entry_(entry), journal_(platform::currentDirectory()), record_(std::move(record)), host_(host)
    {
    }

    StepsOutcome run()
    {
        PackageRunResult run;
        std::string keptBackup;
        switch (entry_.kind) {
        case InstallKind::PlainReplacement:
            return outcome_;
        case InstallKind::SelfExtracting:
            enter(JournalStep::Run);
            run = runAndRecord();
            break;
        case InstallKind::SelfExtractingAfterFolderRemoval: {
            enter(JournalStep::RemoveFolder);
            const platform::Path folder = platform::currentDirectory() / std::string(entry_.key);
            const bool folderThere = platform::somethingStandsAt(folder);
            const platform::Status removed = DeleteFolderTree(folder, host_);
            if (folderThere && !removed)
                addReason(outcome_.reason, removed.reason());
            host_.stepDone(InstallStep::FolderRemoved);
            enter(JournalStep::Run);
            run = runAndRecord();
            break;
        }
        case InstallKind::SelfExtractingWithReportCarryOver:
            run = runWithReportCarryOver(keptBackup);
            break;
        }
        conclude(run, keptBackup);
        return outcome_;
    }

private:
    void enter(JournalStep step)
    {
        record_.step = step;
        journal_.write(record_);
    }

    // Once the package runs, a journal that cannot be updated is no reason to
    // stop: the step before it is recorded, which the recovery reads safely.
    void tryEnter(JournalStep step)
    {
        try {
            enter(step);
        } catch (const platform::PlatformError& error) {
            addReason(outcome_.reason, error.what());
        }
    }

    PackageRunResult runAndRecord()
    {
        return runPackage(entry_.key, host_, [&](const platform::Process& process) {
            record_.process = process.identity();
            tryEnter(JournalStep::Run);
        });
    }

    PackageRunResult runWithReportCarryOver(std::string& keptBackup)
    {
        ReportFolderBackup backup = nameReportFolderBackup(entry_.key, platform::shortDateText());
        record_.backupFolder = platform::utf8(backup.backupFolder.filename());
        enter(JournalStep::SetAside);
        setReportFolderAside(backup, &outcome_.reason);
        record_.aside = backup.setAside ? AsideMode::Moved
                      : backup.reportCopiedAside ? AsideMode::Copied
                                                 : AsideMode::None;
        host_.stepDone(InstallStep::FolderSetAside);
        try {
            enter(JournalStep::Run);
        } catch (...) {
            // Nothing may run over a folder whose backup no journal records.
            finishReportFolderCarryOver(backup, RunOutcome::Busy, host_);
            journal_.clear();
            throw;
        }
        const PackageRunResult run = runAndRecord();
        const bool failed = run.outcome == RunOutcome::Ended && run.exitCode.value_or(0) != 0;
        if (run.outcome == RunOutcome::Ended) {
            record_.exitCode = run.exitCode;
            tryEnter(JournalStep::CopyBack);
        }
        const CarryOverResult carried = finishReportFolderCarryOver(backup, run.outcome, host_, failed);
        addReason(outcome_.reason, carried.failureReason);
        if (carried.backupKept)
            keptBackup = record_.backupFolder;
        return run;
    }

    void conclude(const PackageRunResult& run, const std::string& keptBackup)
    {
        // The package may still write into its folder: the next start
        // completes the install from the journal.
        if (run.outcome != RunOutcome::Interrupted) {
            try {
                journal_.clear();
            } catch (const platform::PlatformError& error) {
                addReason(outcome_.reason, error.what());
            }
        }
        switch (run.outcome) {
        case RunOutcome::Ended:
            outcome_.exitCode = run.exitCode;
            if (run.exitCode.value_or(0) != 0) {
                outcome_.installed = false;
                outcome_.reason = "the package ended with exit code " + std::to_string(*run.exitCode)
                                + (outcome_.reason.empty() ? "" : "; " + outcome_.reason);
                outcome_.exitMessage = packageExitCodeMessage(entry_.key, *run.exitCode, keptBackup);
            }
            return;
        case RunOutcome::FailedToStart:
        case RunOutcome::Busy:
        case RunOutcome::Interrupted:
            outcome_.installed = false;
            outcome_.reason = run.reason + (outcome_.reason.empty() ? "" : "; " + outcome_.reason);
            return;
        }
    }

    const PackageEntry& entry_;
    InstallJournal journal_;
    JournalRecord record_;
    InstallHost& host_;
    StepsOutcome outcome_;
};

StepsOutcome installSteps(const PackageEntry& entry, const PackageVersion& version, PackageSource& source,
                          InstallHost& host)
{
    if (runsThePackage(entry.kind)) {
        // A package started from the events of another's wait would overwrite
        // the file and move the folders of an install that is still going on.
        if (packageRunInProgress())
            throw std::runtime_error("another package is still running");
        refuseWhileAnInstallIsUnfinished(InstallJournal(platform::currentDirectory()));
    }
    ReplacePackageFile(entry.targetFileName, source, host);

    JournalRecord record;
    // Every path below is formed from the entry's key, never from the caller's text.
    record.version = {std::string(entry.key), version.time};
    record.bytes = source.receivedBytes();
    record.sha256Hex = source.sha256Hex();
    return JournalledRun(entry, std::move(record), host).run();
}

std::string resultText(InstallStatus status)
{
    switch (status) {
    case InstallStatus::Installed:
        return "installed";
    case InstallStatus::Refused:
        return "refused";
    default:
        return "failed";
    }
}

// The log and the installed versions are the updater's own bookkeeping: when
// they cannot be written the install has still happened, and the reason goes
// with its result.
void keepRecords(const PackageVersion& version, InstallResult& result, std::int64_t milliseconds)
{
    platform::Path directory;
    try {
        directory = platform::currentDirectory();
    } catch (const platform::PlatformError& error) {
        addReason(result.reason, error.what());
        return;
    }
    if (result.status == InstallStatus::Installed) {
        try {
            recordInstalledVersion(directory, {version, result.sha256Hex});
        } catch (const platform::PlatformError& error) {
            addReason(result.reason, error.what());
        }
    }
    InstallLogEntry entry;
    entry.key = version.key;
    entry.versionTime = version.time;
    entry.bytes = result.bytes;
    entry.sha256Hex = result.sha256Hex;
    entry.result = resultText(result.status);
    entry.reason = result.reason;
    entry.exitCode = result.exitCode;
    entry.milliseconds = milliseconds;
    try {
        InstallLog(directory).append(entry);
    } catch (const platform::PlatformError& error) {
        addReason(result.reason, error.what());
    }
}

} // namespace

InstallResult InstallPackage(const PackageVersion& version, RunMode mode, PackageSource& source,
                             InstallHost& host)
{
    const PackageEntry* entry = FindPackage(version.key);
    if (!entry)
        return {InstallStatus::NotInPackageTable, "not in the package table", std::nullopt, 0, {}};

    const auto start = std::chrono::steady_clock::now();
    InstallResult result;
    // Shown once the install is on record: a process killed while the box is
    // open must not leave an installed module that no record knows of.
    std::string message;
    try {
        const StepsOutcome steps = installSteps(*entry, version, source, host);
        result.status = steps.installed ? InstallStatus::Installed : InstallStatus::Failed;
        result.reason = steps.reason;
        result.exitCode = steps.exitCode;
        if (!steps.exitMessage.empty())
            message = steps.exitMessage;
        else if (mode == RunMode::SingleRow && entry->showsCompletionMessage)
            message = kCompletionMessage;
    } catch (const DownloadCancelled& cancelled) {
        result.status = InstallStatus::Cancelled;
        result.reason = cancelled.what();
    } catch (const PackageRefused& refused) {
        result.status = InstallStatus::Refused;
        result.reason = refused.what();
        message = refused.userMessage();
    } catch (const PackageNotDelivered& failed) {
        result.status = InstallStatus::Failed;
        result.reason = failed.what();
        message = failed.userMessage();
    } catch (const std::exception& error) {
        result.status = InstallStatus::Failed;
        result.reason = error.what();
        message = kInUseMessage;
    }
    result.bytes = source.receivedBytes();
    if (result.status == InstallStatus::Installed)
        result.sha256Hex = source.sha256Hex();
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    keepRecords(version, result, milliseconds);
    if (!message.empty())
        host.ShowMessage(message);
    return result;
}

} // namespace quorw::install
