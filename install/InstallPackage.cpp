#include "InstallPackage.h"

#include "FolderSteps.h"
#include "PackageFileReplacement.h"
#include "PackageRun.h"
#include "PackageTable.h"
#include "platform/Platform.h"

#include <exception>
#include <stdexcept>
#include <string>

namespace quorw::install {

namespace {

bool RunsThePackage(InstallKind kind)
{
    return kind != InstallKind::PlainReplacement;
}

// Every path below is formed from the entry's key, never from the caller's text.
void InstallSteps(const PackageEntry& entry, std::span<const std::byte> package,
                  InstallHost& host)
{
    // A package started from the events of another's wait would overwrite the
    // file and move the folders of an install that is still going on.
    if (RunsThePackage(entry.kind) && PackageRunInProgress())
        throw std::runtime_error("another package is still running");

    ReplacePackageFile(entry.targetFileName, package, host);
    switch (entry.kind) {
    case InstallKind::PlainReplacement:
        return;
    case InstallKind::SelfExtracting:
        RunPackageAndWait(entry.key, host);
        return;
    case InstallKind::SelfExtractingAfterFolderRemoval:
        DeleteFolderTree(platform::CurrentDirectory() / std::string(entry.key), host);
        RunPackageAndWait(entry.key, host);
        return;
    case InstallKind::SelfExtractingWithReportCarryOver: {
        const ReportFolderBackup backup =
            SetReportFolderAside(entry.key, platform::ShortDateText());
        const RunOutcome outcome = RunPackageAndWait(entry.key, host);
        FinishReportFolderCarryOver(backup, outcome, host);
        return;
    }
    }
}

} // namespace

void InstallPackage(std::string_view key, RunMode mode,
                    std::span<const std::byte> package, InstallHost& host)
{
    const PackageEntry* entry = FindPackage(key);
    if (!entry)
        return;
    try {
        InstallSteps(*entry, package, host);
        if (mode == RunMode::SingleRow && entry->showsCompletionMessage)
            host.ShowMessage(std::string(kCompletionMessage));
    } catch (const std::exception&) {
        host.ShowMessage(std::string(kInUseMessage));
    }
}

} // namespace quorw::install
