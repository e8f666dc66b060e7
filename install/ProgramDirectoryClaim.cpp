#include "install/ProgramDirectoryClaim.h"

#include "install/InstallMessages.h"
#include "install/TemporaryNames.h"

namespace quorw::install {

std::vector<std::string> RemoveStaleTemporaryFiles(const platform::Path& directory)
{
    std::vector<std::string> failures;
    for (const platform::Path& name : platform::FileNamesIn(directory)) {
        if (!IsTemporaryName(platform::Utf8(name)))
            continue;
        if (const platform::Status removed = platform::RemoveFile(directory / name); !removed)
            failures.push_back(removed.reason());
    }
    return failures;
}

ProgramDirectoryClaim ProgramDirectoryClaim::Take(InstallHost& host)
{
    ProgramDirectoryClaim claim;
    try {
        const platform::Path directory = platform::CurrentDirectory();
        claim.lock_ = platform::TryLockFile(directory / std::string(kLockFileName));
        if (!claim.lock_) {
            claim.exitCode_ = kAnotherUpdaterExitCode;
            host.ShowMessage(std::string(kAlreadyRunningMessage));
            return claim;
        }
        claim.notes_ = RemoveStaleTemporaryFiles(directory);
    } catch (const platform::PlatformError& error) {
        if (!claim.lock_) {
            claim.exitCode_ = kProgramDirectoryUnusableExitCode;
            host.ShowMessage(LockFailedMessage(error.what()));
            return claim;
        }
        claim.notes_.push_back(error.what());
    }
    claim.recovery_ = RecoverUnfinishedInstall(host);
    return claim;
}

} // namespace quorw::install
