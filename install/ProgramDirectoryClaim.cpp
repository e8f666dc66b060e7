/*
 * Takes the program directory's lock, then clears stale temporary files and recovers an unfinished
 * install; both of these need the lock held.
 */
#include "install/ProgramDirectoryClaim.h"

#include "install/InstallMessages.h"
#include "install/TemporaryNames.h"

namespace quorw::install {

ProgramDirectoryClaim ProgramDirectoryClaim::take(InstallHost& host)
{
    ProgramDirectoryClaim claim;
    try {
        const platform::Path directory = platform::currentDirectory();
        claim.lock_ = platform::tryLockFile(directory / std::string(kLockFileName));
        if (!claim.lock_) {
            claim.exitCode_ = kAnotherUpdaterExitCode;
            host.ShowMessage(std::string(kAlreadyRunningMessage));
            return claim;
        }
        claim.notes_ = removeStaleTemporaryFiles(directory);
    } catch (const platform::PlatformError& error) {
        // An error before the lock is taken means the directory is unusable. An error from
        // removeStaleTemporaryFiles after it only becomes a note, and recovery still runs.
        if (!claim.lock_) {
            claim.exitCode_ = kProgramDirectoryUnusableExitCode;
            host.ShowMessage(lockFailedMessage(error.what()));
            return claim;
        }
        claim.notes_.push_back(error.what());
    }
    claim.recovery_ = recoverUnfinishedInstall(host);
    return claim;
}

} // namespace quorw::install
